// Link rewriting: the program folder goes into a page as bytes that decode
// (GBK, then percent-decoding) back to the folder, and rewriting a page puts
// the folder in front of its links and changes nothing else, never inside a
// double-byte character.
//
// Input: u8 folder length, the folder (UTF-8), then the page (GBK).

#include <QString>

#include "fuzz/fuzz_support.h"
#include "library/gbk.h"
#include "library/link_rewriter.h"

using Rewriter = library::LinkRewriter;
using library::Gbk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Reader input(data, size);
    const QString folder = QString::fromUtf8(input.take(input.u8()));
    const QByteArray page = input.rest().toByteArray();

    const QByteArray insert = Rewriter::folderInsert(folder);
    const QString back =
        QString::fromUtf8(QByteArray::fromPercentEncoding(Gbk::fromGbk(insert).toUtf8()));
    fuzz::check(back == folder, "the folder comes back out of the page", insert.toHex());
    for (const char c : insert)
        fuzz::check(uchar(c) >= 0x20 && c != '"' && c != '\x7F', "the folder ends no attribute",
                    insert.toHex());

    fuzz::check(Rewriter::rewriteLinks(page, {}) == page, "an empty folder changes nothing");
    const QByteArray marker = QByteArrayLiteral("\x01\x02");
    if (page.contains(marker.at(0))) return 0;
    const QByteArray rewritten = Rewriter::rewriteLinks(page, marker);
    QByteArray restored = rewritten;
    restored.replace(marker, QByteArray());
    fuzz::check(restored == page, "rewriting only inserts the folder", page.toHex());
    for (qsizetype at = rewritten.indexOf(marker); at >= 0;
         at = rewritten.indexOf(marker, at + 1)) {
        fuzz::check(Gbk::indexOfGbk(rewritten, marker, at) == at,
                    "the folder goes in on a character boundary", page.toHex());
        fuzz::check(rewritten.left(at).endsWith("src=\"") || rewritten.left(at).endsWith("href=\""),
                    "the folder goes in front of a link", page.toHex());
    }
    (void)Rewriter::rewriteLinks(page, insert);
    return 0;
}
