// Page source preparation: a page's bytes become a page, get a decoder and
// are prepared for parsing without a crash, and each step keeps its word:
// a page stays a page and a picture becomes one, a declared character set
// is a name read from the page's head, preparation leaves no CR, drops or
// fills only linked style sheets and asks only for addresses the page
// names, attributes are read as names and values, and a mail address keeps
// only the fields of a message.
//
// Input: the page's bytes (also read as a style sheet and as mail fields).

#include <QSet>
#include <QString>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include "fuzz/fuzz_support.h"
#include "library/page_source.h"

using library::PageSource;

namespace {

bool isCharsetByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == ':';
}

void checkPicture(const QByteArray& bytes) {
    const QByteArray page = PageSource::pictureAsPage(bytes, "/book/images/\xC7\xFA a.png");
    if (page == bytes) return;
    fuzz::check(page == "<html><body><img src=\"%C7%FA%20a.png\"></body></html>",
                "a picture becomes the page that shows it", bytes.left(64).toHex());
    fuzz::check(!bytes.startsWith('<'), "a page stays a page", bytes.left(64).toHex());
}

void checkCharset(const QByteArray& bytes) {
    const QByteArray charset = PageSource::declaredCharset(bytes);
    for (const char c : charset)
        fuzz::check(isCharsetByte(c), "a character set is a lower-case name", charset);
    fuzz::check(charset.isEmpty() || bytes.left(16 * 1024).toLower().contains(charset),
                "a character set is read from the page's head", charset);
}

void checkPrepare(const QString& html) {
    QString normalized = html;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(u'\r', u'\n');

    QSet<QString> asked;
    int lookups = 0;
    const QString dropped = PageSource::prepare(html, [&asked, &lookups](const QString& href) {
        asked.insert(href);
        ++lookups;
        return QString();
    });
    fuzz::check(!dropped.contains(u'\r'), "no CR is left", html.toUtf8().left(200));
    fuzz::check(dropped.size() <= normalized.size(), "sheets that are not there only drop links",
                html.toUtf8().left(200));
    if (!html.contains(u'<'))
        fuzz::check(dropped == normalized, "text without tags only has its line ends made one",
                    html.toUtf8().left(200));
    for (const QString& href : asked)
        fuzz::check(!href.isEmpty() && normalized.contains(href),
                    "only addresses the page names are looked up", href.toUtf8());

    int looked = 0;
    const QString filled = PageSource::prepare(html, [&looked](const QString&) {
        ++looked;
        return QStringLiteral("p { color: red; }</STYLE>");
    });
    fuzz::check(looked == lookups, "the links looked up do not depend on what the sheets hold",
                html.toUtf8().left(200));
    fuzz::check(!filled.contains(u'\r'), "no CR is left in a filled page");
    fuzz::check(filled.count(QLatin1String("p { color: red; }<\\/style>")) >= looked,
                "each sheet found goes in, unable to end its block", html.toUtf8().left(200));
}

void checkAttributes(const QString& html) {
    int tags = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0 && tags < 16;
         at = html.indexOf(u'<', at + 1), ++tags) {
        QList<PageSource::Attribute> attributes;
        const qsizetype end = PageSource::readAttributes(html, at + 1, &attributes);
        fuzz::check(end > at && end <= html.size(), "a tag ends after it starts");
        fuzz::check(end == html.size() || html.at(end - 1) == u'>', "a tag ends after its '>'");
        for (const PageSource::Attribute& attribute : attributes) {
            fuzz::check(!attribute.name.isEmpty() && attribute.name == attribute.name.toLower(),
                        "an attribute has a lower-case name", attribute.name.toUtf8());
            for (const QChar c : attribute.name)
                fuzz::check(!c.isSpace() && c != u'=' && c != u'>' && c != u'/',
                            "an attribute name holds no separator", attribute.name.toUtf8());
        }
    }
}

void checkMail(const QByteArray& bytes) {
    static const QSet<QString> kept = {QStringLiteral("to"), QStringLiteral("cc"),
                                       QStringLiteral("bcc"), QStringLiteral("subject"),
                                       QStringLiteral("body")};
    const QUrl url(QStringLiteral("mailto:reader@example.com?") + QString::fromLatin1(bytes));
    const QUrl mail = PageSource::withMailFieldsOnly(url);
    fuzz::check(mail.path() == url.path(), "the address stays", url.toEncoded());
    for (const auto& [name, value] : QUrlQuery(mail).queryItems(QUrl::FullyEncoded))
        fuzz::check(kept.contains(name.toLower()), "only a message's fields are kept",
                    url.toEncoded());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkPicture(bytes);
    checkCharset(bytes);
    QStringDecoder decoder = PageSource::decoderForPage(bytes);
    fuzz::check(decoder.isValid(), "every page has a decoder");
    const QString html = decoder(bytes);
    checkPrepare(html);
    checkAttributes(html);
    (void)PageSource::decodeStyleSheet(bytes);
    checkMail(bytes.left(512));
    return 0;
}
