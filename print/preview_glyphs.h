#pragma once

#include <QCursor>
#include <QIcon>

namespace print {

// The pictures of the preview window, drawn here so that they follow the
// screen's scale.
enum class Glyph { Print, PrevPage, NextPage, FirstPage, LastPage, FitPage, FitWidth, Grid };
QIcon glyph(Glyph which);

// A 32 x 32 magnifying glass with a cross in the lens, its hot spot at the
// lens's centre (10, 10).
QCursor zoomCursor();

}  // namespace print
