/*
 * Splits a topic file into header, page and optional memo in one forward pass over its lines.
 * Mistakes in header lines are collected, not fatal at once, so the author sees them together; any
 * of them means no topic is returned. An empty page is only a warning.
 */
#include "tools/mklib/topic_source.h"

namespace mklib {

std::optional<TopicSource> TopicSource::parse(const SourceText& source, Diagnostics& diagnostics) {
    TopicSource topic;
    topic.m_name = source.name();
    const QStringList& lines = source.lines();
    bool ok = true;
    qsizetype i = 0;
    for (; i < lines.size(); ++i) {
        // A line of blanks alone also ends the header.
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) break;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Only the first colon separates, so "Title: A: B" gives the key "title" and the value "A:
        // B". A line without a colon has an empty key and is rejected below.
        const QString key = colon < 0 ? QString() : line.left(colon).trimmed().toLower();
        const QString value = colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        qsizetype* seen = key == QLatin1String("title")  ? &topic.m_titleLine
                          : key == QLatin1String("path") ? &topic.m_pathLine
                                                         : nullptr;
        if (!seen) {
            diagnostics.error(
                source.where(i),
                QStringLiteral("expected a \u201Ctitle: ...\u201D or \u201Cpath: ...\u201D "
                               "line; an empty line ends the header and starts the page"));
            ok = false;
            continue;
        }
        if (*seen >= 0) {
            diagnostics.error(source.where(i),
                              QStringLiteral("the header gives the %1 twice").arg(key));
            ok = false;
            continue;
        }
        *seen = i;
        (key == QLatin1String("title") ? topic.m_title : topic.m_path) = value;
        // The line is already recorded as seen, so an empty title is not reported again as
        // missing.
        if (value.isEmpty()) {
            diagnostics.error(source.where(i), QStringLiteral("the %1 is empty").arg(key));
            ok = false;
        }
    }
    if (i == lines.size()) {
        diagnostics.error(
            source.name(),
            QStringLiteral("no empty line after the header, so the topic has no page"));
        return std::nullopt;
    }
    if (topic.m_titleLine < 0) {
        diagnostics.error(source.name(),
                          QStringLiteral("the header has no \u201Ctitle: ...\u201D line"));
        ok = false;
    }
    if (!ok) return std::nullopt;

    const qsizetype pageStart = i + 1;
    qsizetype pageEnd = pageStart;
    while (pageEnd < lines.size() && lines[pageEnd].trimmed() != memoSeparator()) ++pageEnd;
    topic.m_page = source.text(pageStart, pageEnd);
    // A separator with nothing after it gives an empty memo, which is different from having none.
    if (pageEnd < lines.size()) topic.m_memo = source.text(pageEnd + 1, lines.size()).trimmed();
    if (topic.m_page.trimmed().isEmpty())
        diagnostics.warning(source.name(), QStringLiteral("the page is empty"));
    return topic;
}

}  // namespace mklib
