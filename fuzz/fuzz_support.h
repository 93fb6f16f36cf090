#pragma once

// Helpers shared by the fuzz targets: taking fields off the front of an
// input, a scratch folder of the process, and a failure that libFuzzer
// reports with the input that caused it.

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Fields read off the front of an input; past its end they read as zero.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size)) {}

    quint8 u8() {
        const QByteArrayView byte = take(1);
        return byte.isEmpty() ? 0 : quint8(byte[0]);
    }
    quint16 u16() { return quint16(u8() | (u8() << 8)); }
    quint32 u32() { return quint32(u16()) | (quint32(u16()) << 16); }
    QByteArrayView take(qsizetype n) {
        const qsizetype count = qBound<qsizetype>(0, n, m_bytes.size() - m_pos);
        const QByteArrayView part = m_bytes.sliced(m_pos, count);
        m_pos += count;
        return part;
    }
    QByteArrayView rest() { return take(m_bytes.size() - m_pos); }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// A property that does not hold: print it and abort, so that libFuzzer
// keeps the input.
[[noreturn]] inline void fail(const char* what, const QByteArray& detail = {}) {
    std::fprintf(stderr, "property violated: %s\n%s\n", what, detail.constData());
    std::abort();
}

inline void check(bool holds, const char* what, const QByteArray& detail = {}) {
    if (!holds) fail(what, detail);
}

// A folder of this process for the files a target writes, made once.
inline const QString& scratchFolder() {
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/qm-fuzz-") +
                             QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(path);
        std::atexit([] { QDir(scratchFolder()).removeRecursively(); });
        return path;
    }();
    return folder;
}

inline void writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              file.write(bytes.data(), bytes.size()) == bytes.size(),
          "scratch file written");
}

}  // namespace fuzz
