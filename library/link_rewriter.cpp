#include "library/link_rewriter.h"

#include <QStringView>

#include "library/gbk.h"

namespace library {

namespace {

constexpr QByteArrayView kStyleSheetLink = "href=\"web/styles/article.css\"";
constexpr QByteArrayView kLinkStart = "href=\"";
constexpr QByteArrayView kLinkEnd = "web/styles/article.css\"";
constexpr QByteArrayView kImageForms[] = {"src=\"images", "src=\"./images", "src=\".\\images"};
constexpr QByteArrayView kSourceStart = "src=\"";

// Bytes of an ASCII character that must not appear as they are inside a
// double-quoted URL of an HTML page: the quote ends the attribute, '&' starts
// an entity, '%' '#' '?' change what the URL means, control characters break it.
bool needsEscape(char32_t c) {
    return c < 0x20 || c == 0x7F || c == '"' || c == '%' || c == '#' || c == '?' || c == '&';
}

void appendPercentEncoded(QByteArray& out, QByteArrayView bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char b : bytes) {
        out += '%';
        out += kHex[uchar(b) >> 4];
        out += kHex[uchar(b) & 0xF];
    }
}

}  // namespace

QByteArray LinkRewriter::rewriteLinks(const QByteArray& page, const QByteArray& folderInsert) {
    using library::Gbk;

    QByteArray text = page;
    if (Gbk::containsGbk(text, kStyleSheetLink)) {
        QByteArray replacement = kLinkStart.toByteArray();
        replacement += folderInsert;
        replacement += kLinkEnd;
        text = Gbk::replaceAll(text, kStyleSheetLink, replacement);
    }

    bool picturesFromLibrary = false;
    for (const QByteArrayView form : kImageForms) {
        if (Gbk::containsGbk(text, form)) {
            picturesFromLibrary = true;
            break;
        }
    }
    if (picturesFromLibrary) {
        QByteArray replacement = kSourceStart.toByteArray();
        replacement += folderInsert;
        text = Gbk::replaceAll(text, kSourceStart, replacement);
    }
    return text;
}

// The page is decoded as GBK before the viewer reads its URLs, so a folder
// character that GBK can encode goes in as its GBK bytes and comes out as
// itself. A character GBK has no bytes for, and the ASCII characters that
// would end the attribute or change the URL's meaning, go in percent-encoded
// as UTF-8; the viewer percent-decodes the URL's path (QUrl::path() does, and
// so does QUrl::resolved() against the page's file URL; QUrl::fromUserInput()
// would not, as it takes an absolute path for a file name). Blanks stay as
// they are: QUrl keeps them in the decoded path.
QByteArray LinkRewriter::folderInsert(QStringView programFolder) {
    QByteArray out;
    out.reserve(programFolder.size() * 2);
    qsizetype pos = 0;
    while (pos < programFolder.size()) {
        const qsizetype length =
            (programFolder[pos].isHighSurrogate() && pos + 1 < programFolder.size() &&
             programFolder[pos + 1].isLowSurrogate())
                ? 2
                : 1;
        const QStringView character = programFolder.sliced(pos, length);
        pos += length;

        const char32_t code = length == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                          : char32_t(character[0].unicode());
        if (code < 0x80) {
            if (needsEscape(code))
                appendPercentEncoded(out, QByteArray(1, char(code)));
            else
                out += char(code);
            continue;
        }
        bool encodable = false;
        const QByteArray gbk = library::Gbk::toGbk(character, &encodable);
        if (encodable)
            out += gbk;
        else
            appendPercentEncoded(out, character.toUtf8());
    }
    return out;
}

}  // namespace library
