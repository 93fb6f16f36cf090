/*
 * Derives the searchable plain text from a page and rewrites charset declarations for the GBK
 * library. All of it works with regular expressions on the markup, without building a document
 * tree. plainText() is a chain of passes whose order matters: comments, hidden blocks, tags,
 * entities, white space. The two charset methods change the declared name only; converting the
 * characters to GBK bytes is left to the caller.
 */
#include "tools/mklib/page_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "tools/mklib/gbk_codec.h"

namespace mklib {

namespace {

// Letting the dot match line breaks is what allows a comment or a script block to span several
// lines.
const QRegularExpression::PatternOptions kHtmlOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Decides whether a tag vanishes without trace or leaves a blank. An element missing from this set
// separates words, so a new inline element has to be added here to keep split words whole.
bool isInlineElement(const QString& name) {
    static const QSet<QString> names = {
        QStringLiteral("a"),    QStringLiteral("abbr"),   QStringLiteral("acronym"),
        QStringLiteral("b"),    QStringLiteral("bdi"),    QStringLiteral("bdo"),
        QStringLiteral("big"),  QStringLiteral("cite"),   QStringLiteral("code"),
        QStringLiteral("data"), QStringLiteral("dfn"),    QStringLiteral("em"),
        QStringLiteral("font"), QStringLiteral("i"),      QStringLiteral("img"),
        QStringLiteral("kbd"),  QStringLiteral("mark"),   QStringLiteral("q"),
        QStringLiteral("s"),    QStringLiteral("samp"),   QStringLiteral("small"),
        QStringLiteral("span"), QStringLiteral("strike"), QStringLiteral("strong"),
        QStringLiteral("sub"),  QStringLiteral("sup"),    QStringLiteral("time"),
        QStringLiteral("tt"),   QStringLiteral("u"),      QStringLiteral("var"),
        QStringLiteral("wbr"),
    };
    return names.contains(name.toLower());
}

// Names are matched with their case, as HTML does; an unknown one gives 0. The blank-like entities
// map to an ordinary blank, so they merge with the white space around them.
char32_t namedEntity(const QString& name) {
    static const QHash<QString, char32_t> entities = {
        {QStringLiteral("amp"), U'&'},     {QStringLiteral("lt"), U'<'},
        {QStringLiteral("gt"), U'>'},      {QStringLiteral("quot"), U'"'},
        {QStringLiteral("apos"), U'\''},   {QStringLiteral("nbsp"), U' '},
        {QStringLiteral("ensp"), U' '},    {QStringLiteral("emsp"), U' '},
        {QStringLiteral("thinsp"), U' '},  {QStringLiteral("copy"), 0xA9},
        {QStringLiteral("reg"), 0xAE},     {QStringLiteral("trade"), 0x2122},
        {QStringLiteral("middot"), 0xB7},  {QStringLiteral("hellip"), 0x2026},
        {QStringLiteral("mdash"), 0x2014}, {QStringLiteral("ndash"), 0x2013},
        {QStringLiteral("lsquo"), 0x2018}, {QStringLiteral("rsquo"), 0x2019},
        {QStringLiteral("ldquo"), 0x201C}, {QStringLiteral("rdquo"), 0x201D},
        {QStringLiteral("times"), 0xD7},   {QStringLiteral("divide"), 0xF7},
        {QStringLiteral("deg"), 0xB0},     {QStringLiteral("plusmn"), 0xB1},
        {QStringLiteral("laquo"), 0xAB},   {QStringLiteral("raquo"), 0xBB},
        {QStringLiteral("bull"), 0x2022},  {QStringLiteral("larr"), 0x2190},
        {QStringLiteral("rarr"), 0x2192},  {QStringLiteral("uarr"), 0x2191},
        {QStringLiteral("darr"), 0x2193},  {QStringLiteral("le"), 0x2264},
        {QStringLiteral("ge"), 0x2265},    {QStringLiteral("ne"), 0x2260},
        {QStringLiteral("infin"), 0x221E}, {QStringLiteral("sect"), 0xA7},
        {QStringLiteral("para"), 0xB6},    {QStringLiteral("sum"), 0x2211},
        {QStringLiteral("radic"), 0x221A},
    };
    return entities.value(name, 0);
}

// The character an entity stands for, or nothing when it is unknown or
// invalid: then the entity stays as written.
QString decodeEntity(const QString& body) {
    char32_t code = 0;
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex =
            body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'));
        // The digits follow "#x" or "#": "#x2022" is read as 2022 in base 16, "#8226" as the same
        // character in base 10. A number too large for uint clears `ok`.
        const uint value = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
        // Zero, values past the end of Unicode and lone surrogate halves are not characters, so
        // they count as invalid.
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return {};
        code = value;
    } else {
        code = namedEntity(body);
    }
    if (code == 0) return {};
    // The numeric form of a no-break space is treated like &nbsp;, before the GBK check below sees
    // it.
    if (code == 0xA0) code = U' ';
    const QString text = QString::fromUcs4(&code, 1);
    return GbkCodec::canEncode(text) ? text : QString();
}

}  // namespace

QString PageText::plainText(const QString& html) {
    static const QRegularExpression comment(QStringLiteral("<!--.*?-->"), kHtmlOptions);
    // The backreference makes the closing tag match the opening one, so a "</style>" inside a
    // script does not end the script block.
    static const QRegularExpression hidden(
        QStringLiteral("<(head|script|style)\\b[^>]*>.*?</\\1\\s*>"), kHtmlOptions);
    // A tag needs a letter right after "<" or "</", so text such as "a < b" or "<3" is not taken
    // for markup. The second branch covers declarations like <!DOCTYPE>, for which the name group
    // stays empty.
    static const QRegularExpression tag(
        QStringLiteral("<(/?)([a-z][a-z0-9]*)\\b[^>]*>|<[!?][^>]*>"), kHtmlOptions);
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z][a-zA-Z0-9]*);"));
    static const QRegularExpression space(QStringLiteral("[ \\t\\r\\n\\f\\x{00A0}]+"));

    QString text = html;
    // Comments go first: a "<script>" that is commented out would otherwise start a hidden block
    // and swallow the text up to the next "</script>".
    text.replace(comment, QStringLiteral(" "));
    text.replace(hidden, QStringLiteral(" "));

    QString stripped;
    qsizetype last = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        stripped += QStringView(text).mid(last, m.capturedStart() - last);
        const QString name = m.captured(2);
        // "un<b>do</b>ne" becomes "undone", while "one<br>two" becomes "one two". Surplus blanks
        // do no harm here, as the last pass merges them.
        if (name.isEmpty() || !isInlineElement(name)) stripped += QLatin1Char(' ');
        last = m.capturedEnd();
    }
    stripped += QStringView(text).mid(last);

    QString decoded;
    last = 0;
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" survives as the text "<b>". One
    // pass over the input also means that "&amp;lt;" ends as "&lt;" and is not decoded again.
    for (auto it = entity.globalMatch(stripped); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        decoded += QStringView(stripped).mid(last, m.capturedStart() - last);
        const QString ch = decodeEntity(m.captured(1));
        // An empty result means the entity could not be decoded or encoded, so its source text is
        // kept.
        decoded += ch.isEmpty() ? m.captured(0) : ch;
        last = m.capturedEnd();
    }
    decoded += QStringView(stripped).mid(last);

    // Runs last because both the tag and the entity pass add blanks of their own.
    decoded.replace(space, QStringLiteral(" "));
    return decoded.trimmed();
}

// Looks for the charset inside <meta> tags only, so a page that mentions "charset=utf-8" in its
// text keeps those words. A page without such a tag comes back unchanged.
QString PageText::withGbkCharset(const QString& html) {
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), kHtmlOptions);
    // Group 1 holds everything up to the value, including an opening quote, and is put back as it
    // was. That covers both charset="utf-8" and content="text/html; charset=utf-8"; the closing
    // quote is not part of the match.
    static const QRegularExpression charset(
        QStringLiteral("(charset\\s*=\\s*[\"']?)[a-z0-9._:\\-]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = meta.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(html).mid(last, m.capturedStart() - last);
        QString tagText = m.captured(0);
        tagText.replace(charset, QStringLiteral("\\1GBK"));
        out += tagText;
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

QString PageText::styleSheetWithGbkCharset(const QString& css) {
    // The pattern is tied to the start of the sheet, apart from leading white space, and needs the
    // same quote on both sides: @charset "utf-8"; becomes @charset "GBK";.
    static const QRegularExpression rule(QStringLiteral("^(\\s*@charset\\s+)([\"'])[^\"']*\\2"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = css;
    out.replace(rule, QStringLiteral("\\1\\2GBK\\2"));
    return out;
}

}  // namespace mklib
