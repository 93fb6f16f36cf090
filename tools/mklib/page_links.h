#pragma once

#include <QList>
#include <QString>

namespace mklib {

// The addresses of the files that the reader's viewer reads or opens for a
// page, taken from the page's decoded text as the viewer takes them:
// pictures (img src and background pictures), the linked style sheets it
// puts in place, and the links it follows. Comments, scripts and style
// blocks hold none.
class PageLinks {
public:
    enum class Kind { Picture, StyleSheet, Link };
    struct Item {
        Kind kind;
        QString address;  // as the page has it
        int line = 0;     // 1-based
    };

    static QList<Item> of(const QString& html);
    static QString kindText(Kind kind);
    // 1-based line of the character at `pos`; '\n', '\r' and "\r\n" end a line.
    static int lineAt(const QString& html, qsizetype pos);
};

}  // namespace mklib
