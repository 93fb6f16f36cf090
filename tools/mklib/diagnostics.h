#pragma once

#include <QString>
#include <QStringList>

namespace mklib {

// What a build has to tell the book's author. Errors stop the build before
// anything reaches the output folder; warnings do not.
class Diagnostics {
public:
    // `where` names the place in the source ("topics/a.htm, line 3") or is empty.
    void error(const QString& where, const QString& text);
    void warning(const QString& where, const QString& text);

    bool hasErrors() const { return !m_errors.isEmpty(); }
    const QStringList& errors() const { return m_errors; }
    const QStringList& warnings() const { return m_warnings; }

private:
    static QString message(const QString& where, const QString& text);

    QStringList m_errors;
    QStringList m_warnings;
};

}  // namespace mklib
