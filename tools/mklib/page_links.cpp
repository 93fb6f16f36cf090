#include "tools/mklib/page_links.h"

#include "library/page_source.h"

namespace mklib {

namespace {

using library::PageSource;

bool isTagAt(const QString& html, qsizetype pos, QLatin1String name) {
    if (QStringView(html).sliced(pos).left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = pos + name.size();
    return after >= html.size() || html.at(after).isSpace() || html.at(after) == u'>' ||
           html.at(after) == u'/';
}

QString valueOf(const QList<PageSource::Attribute>& attributes, QLatin1String name) {
    for (const PageSource::Attribute& attribute : attributes)
        if (attribute.name == name) return attribute.value;
    return {};
}

}  // namespace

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
    qsizetype pos = 0;
    while ((pos = html.indexOf(u'<', pos)) >= 0) {
        const qsizetype tag = pos++;
        if (QStringView(html).sliced(pos).startsWith(u"!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), pos + 3);
            if (end < 0) break;
            pos = end + 3;
            continue;
        }
        bool raw = false;
        for (QLatin1String name : {QLatin1String("script"), QLatin1String("style")}) {
            if (!isTagAt(html, pos, name)) continue;
            const qsizetype end =
                html.indexOf(QLatin1String("</") + name, pos, Qt::CaseInsensitive);
            pos = end < 0 ? html.size() : end + 2;
            raw = true;
        }
        if (raw) continue;
        for (const Wanted& w : wanted) {
            if (!isTagAt(html, pos, w.tag)) continue;
            QList<PageSource::Attribute> attributes;
            const qsizetype end = PageSource::readAttributes(html, pos + w.tag.size(), &attributes);
            const QString value = valueOf(attributes, w.attribute).trimmed();
            if (!value.isEmpty()) items.append({w.kind, value, lineAt(html, tag)});
            pos = end;
            break;
        }
    }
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
