#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "tools/mklib/diagnostics.h"

namespace mklib {

// One UTF-8 text file of the book's source, split into lines. Reading it
// checks every line once: it must be UTF-8, hold no NUL and consist of
// characters that GBK can encode, so any part of it can later become
// library text without a further check.
class SourceText {
public:
    // `name` is how messages call the file, e.g. "topics/arrays.htm".
    // Returns nothing when the file cannot be read or fails the checks; the
    // reasons go to `diagnostics`.
    static std::optional<SourceText> read(const QString& filePath, const QString& name,
                                          Diagnostics& diagnostics);
    // The same checks on text already in memory.
    static std::optional<SourceText> fromBytes(const QByteArray& bytes, const QString& name,
                                               Diagnostics& diagnostics);

    const QString& name() const { return m_name; }
    // Lines without their line breaks; a byte-order mark is dropped.
    const QStringList& lines() const { return m_lines; }
    // Message place of a line, counted from 0.
    QString where(qsizetype index) const;
    // Lines [first, end) joined with CR LF, with a final CR LF when the
    // last of them ended with a line break in the source.
    QString text(qsizetype first, qsizetype end) const;

private:
    SourceText(QString name, QStringList lines, bool finalBreak)
        : m_name(std::move(name)), m_lines(std::move(lines)), m_finalBreak(finalBreak) {}

    QString m_name;
    QStringList m_lines;
    bool m_finalBreak = false;
};

}  // namespace mklib
