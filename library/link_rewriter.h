#pragma once

#include <QByteArray>
#include <QStringView>

namespace library {

// Makes a topic page work from the temp folder: its style-sheet link and,
// when it shows pictures from the library, every double-quoted source
// attribute get the program folder in front.
class LinkRewriter {
public:
    // page and the result are GBK bytes; folderInsert is what folderInsert()
    // returns. Matches are byte-wise and case-sensitive, taken left to right
    // without overlap, never starting inside a double-byte character.
    static QByteArray rewriteLinks(const QByteArray& page, const QByteArray& folderInsert);

    // The program folder as it goes into a GBK page.
    static QByteArray folderInsert(QStringView programFolder);
};

}  // namespace library
