#pragma once

#include <QString>
#include <exception>

namespace library {

// The one error type of the program. A step that fails throws it with the
// text the reader is to see; the default error display catches it.
class Error : public std::exception {
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

}  // namespace library
