#pragma once

#include <QByteArrayView>

namespace library {

// The markup that marks a found text in a topic page, white on blue. The
// search writes it into the page and the viewer recognises it when it loads
// the page, so both take it from here.
struct HighlightMarkup {
    static constexpr QByteArrayView kOpenTag =
        "<span style=\"background-color: #0000FF; color:white;\">";
    static constexpr QByteArrayView kCloseTag = "</span>";
};

}  // namespace library
