#pragma once

#include <QString>

namespace mklib {

// What the builder derives from a page's HTML.
class PageText {
public:
    // The page's plain text, as the content search scans it: the body
    // without tags, comments, scripts and style blocks, entities decoded,
    // every run of white space one blank. Inline elements (<b>, <a>,
    // <code> ...) join their neighbours, so a word split by markup stays one
    // word; other tags separate. An entity whose character GBK cannot encode
    // stays as written.
    static QString plainText(const QString& html);

    // The page with the charset of its <meta> declaration, if it has one,
    // set to GBK: the sources are UTF-8, the library is not.
    static QString withGbkCharset(const QString& html);
    // The same for a style sheet's @charset rule.
    static QString styleSheetWithGbkCharset(const QString& css);
};

}  // namespace mklib
