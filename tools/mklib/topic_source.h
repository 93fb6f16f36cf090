#pragma once

#include <QString>
#include <optional>

#include "tools/mklib/diagnostics.h"
#include "tools/mklib/source_text.h"

namespace mklib {

// One topic file: a header of "title: ..." and "path: ..." lines, an empty
// line, the HTML page, and optionally a line "=== memo ===" followed by the
// topic's plain text.
class TopicSource {
public:
    static std::optional<TopicSource> parse(const SourceText& source, Diagnostics& diagnostics);

    const QString& name() const { return m_name; }
    const QString& title() const { return m_title; }
    // The place given by a "path:" line; empty when the header has none.
    const QString& path() const { return m_path; }
    bool hasPath() const { return m_pathLine >= 0; }
    // The page as written, line breaks CR LF.
    const QString& page() const { return m_page; }
    // The plain text given after "=== memo ===", if any.
    const std::optional<QString>& memo() const { return m_memo; }

    QString titleWhere() const { return place(m_titleLine); }
    QString pathWhere() const { return place(m_pathLine >= 0 ? m_pathLine : m_titleLine); }

    static QString memoSeparator() { return QStringLiteral("=== memo ==="); }

private:
    QString place(qsizetype line) const {
        return QStringLiteral("%1, line %2").arg(m_name).arg(line + 1);
    }

    QString m_name;
    QString m_title;
    QString m_path;
    QString m_page;
    std::optional<QString> m_memo;
    qsizetype m_titleLine = -1;
    qsizetype m_pathLine = -1;
};

}  // namespace mklib
