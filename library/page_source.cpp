/*
 * Turns the bytes of a book page into the HTML text that the text document is to show. The decoder
 * is chosen from a byte order mark, then a declared character set, with GB18030 as the fallback;
 * prepare() then takes the decoded text, evens out its line ends and puts each linked style sheet
 * in place of its link. The tag helpers share one convention: a tag position is the index just
 * after its '<', and forEachTag() resumes wherever its visitor tells it to. Apart from these
 * steps, a bare picture can be wrapped in a small page and a mail link cut down to its plain
 * fields.
 */
#include "library/page_source.h"

#include <QStringList>
#include <QUrlQuery>
#include <cctype>

#include "library/style_sheet_pruning.h"

namespace library {

namespace {

// A meta tag that declares the character set stands at the top of a page.
constexpr qsizetype kHeadScan = 16 * 1024;

// rel is read as a list of words in any letter case, so "Alternate StyleSheet" is refused because
// of its first word.
bool isStyleSheetLink(const QList<PageSource::Attribute>& attributes) {
    const QStringList rel = PageSource::attributeValue(attributes, QLatin1String("rel"))
                                .toLower()
                                .split(u' ', Qt::SkipEmptyParts);
    // Without any word in rel, only the type can tell that the link is a sheet.
    if (rel.isEmpty())
        return PageSource::attributeValue(attributes, QLatin1String("type"))
                   .compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0;
    return rel.contains(QLatin1String("stylesheet")) && !rel.contains(QLatin1String("alternate"));
}

// The whole name must match, in any letter case. These names all lead to GB18030, which also
// covers the characters of the smaller sets.
bool isGbkFamily(QByteArrayView charset) {
    static const char* const names[] = {"gbk",   "gb2312",      "gb18030", "x-gbk",    "cp936",
                                        "ms936", "windows-936", "euc-cn",  "x-euc-cn", "csgb2312"};
    for (const char* name : names) {
        if (charset.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The text document applies a linked sheet only when the link is typed
// "text/css", and finds it by its own rules; the book's links are often
// untyped. So each sheet is looked up here and takes the place of its link.
QString inlineStyleSheets(const QString& html, const PageSource::StyleSheetLookup& lookup) {
    // Each link: where it starts and ends, and its sheet.
    QList<std::pair<qsizetype, qsizetype>> links;
    QList<QString> sheets;
    // pos is just after '<', so the link starts at pos - 1 and its attributes at pos + 4, past the
    // word "link".
    PageSource::forEachTag(html, [&](qsizetype pos) {
        if (!PageSource::isTag(html, pos, QLatin1String("link"))) return pos;
        QList<PageSource::Attribute> attributes;
        const qsizetype end = PageSource::readAttributes(html, pos + 4, &attributes);
        if (isStyleSheetLink(attributes)) {
            const QString href = PageSource::attributeValue(attributes, QLatin1String("href"));
            links.append({pos - 1, end});
            // An empty entry keeps sheets in step with links, which the loop below indexes
            // together. A link without href therefore vanishes from the result.
            sheets.append(href.isEmpty() ? QString() : lookup(href));
        }
        return end;
    });
    if (links.isEmpty()) return html;
    // Only what can apply to the page: the text document would try every
    // rule of a book's sheet on every element, and most never apply.
    StyleSheetPruning::pruneForPage(html, sheets);
    // Links were found in ascending order and do not overlap, so one pass is enough: for a link
    // from 10 to 40, characters 0 to 9 are copied, the sheet is added, and copying resumes at 40.
    QString result;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < links.size(); ++i) {
        result += QStringView(html).sliced(copied, links[i].first - copied);
        QString& sheet = sheets[i];
        if (!sheet.isEmpty()) {
            // A "</style" inside the sheet would end the block early and spill the rest into the
            // page as text.
            sheet.replace(QLatin1String("</style"), QLatin1String("<\\/style"),
                          Qt::CaseInsensitive);
            result +=
                QLatin1String("<style type=\"text/css\">\n") + sheet + QLatin1String("\n</style>");
        }
        copied = links[i].second;
    }
    result += QStringView(html).sliced(copied);
    return result;
}

}  // namespace

// Bytes that match no known picture signature come back unchanged.
QByteArray PageSource::pictureAsPage(const QByteArray& bytes, QByteArrayView nativePath) {
    static constexpr QByteArrayView kSignatures[] = {
        QByteArrayView("\x89PNG\r\n\x1a\n"), QByteArrayView("\xFF\xD8\xFF"),
        QByteArrayView("GIF87a"), QByteArrayView("GIF89a")};
    bool picture = false;
    for (const QByteArrayView signature : kSignatures) picture |= bytes.startsWith(signature);
    // A bitmap: "BM", its size, then four reserved bytes of zero.
    const auto u32At = [&bytes](qsizetype at) {
        // Little-endian, read from the highest byte down: 36 01 00 00 gives 0x136, which is 310.
        quint32 value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | quint8(bytes.at(at + i));
        return value;
    };
    // The length test must come first, as the reads below reach up to offset 9. "BM" alone could
    // begin ordinary text, so the stored size must agree too.
    if (bytes.size() >= 14 && bytes.startsWith("BM") && u32At(2) == quint32(bytes.size()) &&
        u32At(6) == 0)
        picture = true;
    if (!picture) return bytes;
    // Without a '/', lastIndexOf() gives -1 and the whole path is the name. Percent-encoding
    // leaves only ASCII, so the name reads the same in any character set and cannot end the
    // attribute.
    const QByteArray name = nativePath.sliced(nativePath.lastIndexOf('/') + 1).toByteArray();
    return "<html><body><img src=\"" + name.toPercentEncoding() + "\"></body></html>";
}

// The name comes back in lower case, or empty when no meta tag before the body gives one. Both
// charset="gbk" and content="text/html; charset=gbk" are read.
QByteArray PageSource::declaredCharset(QByteArrayView bytes) {
    const QByteArray head = bytes.first(qMin(bytes.size(), kHeadScan)).toByteArray().toLower();
    qsizetype end = head.indexOf("<body");
    if (end < 0) end = head.size();
    for (qsizetype pos = head.indexOf("<meta"); pos >= 0 && pos < end;
         pos = head.indexOf("<meta", pos + 5)) {
        const qsizetype close = head.indexOf('>', pos);
        if (close < 0) break;
        const QByteArrayView tag = QByteArrayView(head).sliced(pos, close - pos);
        qsizetype at = tag.indexOf("charset");
        if (at < 0) continue;
        at += 7;
        while (at < tag.size() && tag[at] == ' ') ++at;
        if (at >= tag.size() || tag[at] != '=') continue;
        ++at;
        while (at < tag.size() && (tag[at] == ' ' || tag[at] == '"' || tag[at] == '\'')) ++at;
        const qsizetype start = at;
        while (at < tag.size() && (std::isalnum(uchar(tag[at])) || tag[at] == '-' ||
                                   tag[at] == '_' || tag[at] == '.' || tag[at] == ':'))
            ++at;
        // Copied, because tag points into head, which ends with this call.
        if (at > start) return tag.sliced(start, at - start).toByteArray();
    }
    return {};
}

QStringDecoder PageSource::decoderForCharset(QByteArrayView charset) {
    if (charset.isEmpty() || isGbkFamily(charset)) return QStringDecoder("GB18030");
    QStringDecoder decoder(charset.toByteArray().constData());
    // A decoder can be moved but not copied, hence the move. An unknown name gives an invalid
    // decoder and so the fallback.
    return decoder.isValid() ? std::move(decoder) : QStringDecoder("GB18030");
}

// The mark has to be checked first: in UTF-16 the letters of "<meta" are separated by zero bytes,
// and the search for a declaration would miss them.
QStringDecoder PageSource::decoderForPage(QByteArrayView bytes) {
    if (const std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(bytes))
        return QStringDecoder(*bom);
    return decoderForCharset(declaredCharset(bytes));
}

QString PageSource::decodeStyleSheet(const QByteArray& bytes) {
    static constexpr QByteArrayView charsetRule("@charset \"");
    QString text;
    if (const std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(bytes)) {
        text = QStringDecoder(*bom)(bytes);
    } else {
        QByteArrayView charset;
        if (bytes.startsWith(charsetRule)) {
            // For @charset "utf-8" the prefix is 10 bytes long and the closing quote is at 15,
            // which leaves 5 bytes of name. Without a closing quote the name stays empty and
            // GB18030 is used.
            const qsizetype end = bytes.indexOf('"', charsetRule.size());
            if (end > 0)
                charset =
                    QByteArrayView(bytes).sliced(charsetRule.size(), end - charsetRule.size());
        }
        QStringDecoder decoder = decoderForCharset(charset);
        text = decoder(bytes);
    }
    // The rule has done its work once the sheet is text. A sheet goes into
    // the page as a <style> block, where the text document's parser takes
    // it for an unknown rule and skips the sheet's first rule with it.
    if (text.startsWith(QLatin1String(charsetRule.data(), charsetRule.size()))) {
        const qsizetype end = text.indexOf(u';');
        text.remove(0, end < 0 ? text.size() : end + 1);
    }
    return text;
}

QString PageSource::prepare(const QString& decoded, const StyleSheetLookup& sheet) {
    // A line end is one character to an HTML parser; the text document would
    // keep the CR of a CR LF after a block's end as a blank of that block.
    QString html = decoded;
    // The pair goes first; otherwise each CR LF would turn into two line ends.
    html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    html.replace(u'\r', u'\n');
    return inlineStyleSheets(html, sheet);
}

// pos must be just after the tag's name. Returns the position after the closing '>', or the end of
// the text when the tag is never closed.
qsizetype PageSource::readAttributes(const QString& html, qsizetype pos,
                                     QList<Attribute>* attributes) {
    const qsizetype n = html.size();
    auto skipSpace = [&]() {
        while (pos < n && html.at(pos).isSpace()) ++pos;
    };
    while (pos < n) {
        skipSpace();
        if (pos >= n) break;
        const QChar c = html.at(pos);
        if (c == u'>') return pos + 1;
        // Stepping over these keeps the loop moving: the name scan below stops at them without
        // advancing.
        if (c == u'/' || c == u'=') {
            ++pos;
            continue;
        }
        qsizetype start = pos;
        while (pos < n && !html.at(pos).isSpace() && html.at(pos) != u'=' && html.at(pos) != u'>' &&
               html.at(pos) != u'/')
            ++pos;
        Attribute attribute{html.sliced(start, pos - start).toLower(), {}};
        skipSpace();
        if (pos < n && html.at(pos) == u'=') {
            ++pos;
            skipSpace();
            if (pos < n && (html.at(pos) == u'"' || html.at(pos) == u'\'')) {
                const QChar quote = html.at(pos++);
                // A quoted value may contain '>'; one that is never closed runs to the end of the
                // text.
                start = pos;
                while (pos < n && html.at(pos) != quote) ++pos;
                attribute.value = html.sliced(start, pos - start);
                if (pos < n) ++pos;
            } else {
                start = pos;
                while (pos < n && !html.at(pos).isSpace() && html.at(pos) != u'>') ++pos;
                attribute.value = html.sliced(start, pos - start);
            }
        }
        attributes->append(std::move(attribute));
    }
    return n;
}

// The first of several equal names wins. name must be in lower case, as readAttributes() stores
// it; a missing attribute and an empty one look alike.
QString PageSource::attributeValue(const QList<Attribute>& attributes, QLatin1String name) {
    for (const Attribute& attribute : attributes) {
        if (attribute.name == name) return attribute.value;
    }
    return {};
}

// The character after the name must end it, so "link" matches "<LINK href" but not "<linked".
bool PageSource::isTag(const QString& html, qsizetype pos, QLatin1String name) {
    if (QStringView(html).sliced(pos).left(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = pos + name.size();
    return after >= html.size() || html.at(after).isSpace() || html.at(after) == u'>' ||
           html.at(after) == u'/';
}

// The visitor returns where the search goes on: its own pos to look for the very next '<', or a
// later one to skip what it has read. Closing tags are visited too, with pos at their '/'.
void PageSource::forEachTag(const QString& html, const TagVisitor& visit) {
    qsizetype pos = 0;
    while ((pos = html.indexOf(u'<', pos)) >= 0) {
        ++pos;
        if (QStringView(html).sliced(pos).startsWith(u"!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), pos + 3);
            if (end < 0) return;
            pos = end + 3;
            continue;
        }
        bool raw = false;
        for (QLatin1String name : {QLatin1String("script"), QLatin1String("style")}) {
            if (raw || !isTag(html, pos, name)) continue;
            const qsizetype end =
                html.indexOf(QLatin1String("</") + name, pos, Qt::CaseInsensitive);
            // Moves past the "</", so neither the contents nor the closing tag reach the visitor;
            // a "<link" inside a script string is not taken for a tag.
            pos = end < 0 ? html.size() : end + 2;
            raw = true;
        }
        if (!raw) pos = visit(pos);
    }
}

QUrl PageSource::withMailFieldsOnly(const QUrl& url) {
    static const QStringList kept = {QStringLiteral("to"), QStringLiteral("cc"),
                                     QStringLiteral("bcc"), QStringLiteral("subject"),
                                     QStringLiteral("body")};
    if (!url.hasQuery()) return url;
    QUrlQuery fields;
    // Values stay encoded, so a "%26" inside a subject does not turn into a separator when it is
    // added again. For example, ?subject=Hi&attach=x becomes ?subject=Hi.
    for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (kept.contains(name, Qt::CaseInsensitive)) fields.addQueryItem(name, value);
    }
    QUrl mail = url;
    // A null query removes the '?' as well.
    if (fields.isEmpty())
        mail.setQuery(QString());
    else
        mail.setQuery(fields);
    return mail;
}

}  // namespace library
