/*
 * Collects the addresses that a page refers to, with their kind and line, from its decoded HTML.
 * PageLinks::of makes two passes with the parsing of PageSource, first for the style sheets and
 * then for the tags in a small table, so the sheets come first and the items are not in page
 * order. lineAt gives each item its line.
 */
#include "tools/mklib/page_links.h"

#include "library/page_source.h"

namespace mklib {

using library::PageSource;

QList<PageLinks::Item> PageLinks::of(const QString& html) {
    QList<Item> items;
    // The sheets are the ones the viewer's own preparation asks for.
    PageSource::prepare(html, [&](const QString& href) {
        const qsizetype at = html.indexOf(href);
        items.append({Kind::StyleSheet, href, lineAt(html, at < 0 ? 0 : at)});
        return QString();
    });
    struct Wanted {
        QLatin1String tag;
        QLatin1String attribute;
        Kind kind;
    };
    static const Wanted wanted[] = {
        {QLatin1String("img"), QLatin1String("src"), Kind::Picture},
        {QLatin1String("a"), QLatin1String("href"), Kind::Link},
        {QLatin1String("body"), QLatin1String("background"), Kind::Picture},
        {QLatin1String("table"), QLatin1String("background"), Kind::Picture},
        {QLatin1String("td"), QLatin1String("background"), Kind::Picture},
        {QLatin1String("th"), QLatin1String("background"), Kind::Picture},
    };
    PageSource::forEachTag(html, [&](qsizetype pos) {
        for (const Wanted& w : wanted) {
            if (!PageSource::isTag(html, pos, w.tag)) continue;
            QList<PageSource::Attribute> attributes;
            // pos is at the tag's name, so the attributes start right after it, and pos - 1 is the
            // '<' whose line is reported.
            const qsizetype end = PageSource::readAttributes(html, pos + w.tag.size(), &attributes);
            const QString value = PageSource::attributeValue(attributes, w.attribute).trimmed();
            if (!value.isEmpty()) items.append({w.kind, value, lineAt(html, pos - 1)});
            return end;
        }
        return pos;
    });
    return items;
}

QString PageLinks::kindText(Kind kind) {
    switch (kind) {
        case Kind::Picture:
            return QStringLiteral("picture");
        case Kind::StyleSheet:
            return QStringLiteral("style sheet");
        case Kind::Link:
            return QStringLiteral("link");
    }
    return {};
}

int PageLinks::lineAt(const QString& html, qsizetype pos) {
    int line = 1;
    const qsizetype end = qMin(pos, html.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = html.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 >= html.size() || html.at(i + 1) != u'\n'))) ++line;
    }
    return line;
}

}  // namespace mklib
