#pragma once

// A test's own system temporary folder: TMPDIR points at it and there is no
// XDG_RUNTIME_DIR, as on a system without a runtime folder. Both come back as
// they were when the object goes.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace fixture {

class TempEnvironment {
public:
    explicit TempEnvironment(const QString& systemTemp)
        : m_runtime(saved("XDG_RUNTIME_DIR")), m_tmp(saved("TMPDIR")) {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(systemTemp));
    }
    ~TempEnvironment() {
        restore("XDG_RUNTIME_DIR", m_runtime);
        restore("TMPDIR", m_tmp);
    }
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

private:
    struct Saved {
        bool set;
        QByteArray value;
    };
    static Saved saved(const char* name) {
        return {qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    static void restore(const char* name, const Saved& value) {
        if (value.set)
            qputenv(name, value.value);
        else
            qunsetenv(name);
    }
    Saved m_runtime;
    Saved m_tmp;
};

}  // namespace fixture
