#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "library/highlight_markup.h"

namespace search {

// Marks every occurrence of the content search's text in a topic page, white
// on blue. Only the page's text is marked: tags, comments, entities and the
// content of <script>, <style>, <title> and <textarea> are left as they are,
// so a search for "color" cannot break a style. An occurrence that runs across a tag or an
// entity stays unmarked.
class Highlighter {
public:
    static constexpr QByteArrayView kOpenTag = library::HighlightMarkup::kOpenTag;
    static constexpr QByteArrayView kCloseTag = library::HighlightMarkup::kCloseTag;

    // When the page holds `typed` exactly (where a character begins), each
    // occurrence in its text, ASCII letters matched in either case, becomes
    // the opening tag, `typed` as typed and the closing tag; left to right,
    // without overlap, only where a character begins. Otherwise, or for an
    // empty `typed`, the page comes back unchanged.
    static QByteArray highlight(const QByteArray& page, QByteArrayView typed);
};

}  // namespace search
