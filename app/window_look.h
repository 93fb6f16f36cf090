#pragma once

#include <QIcon>

#include "library/library_paths.h"

class QWidget;

namespace Ui {
class TMain;
}

namespace app {

struct SearchPage;

// The main window's looks: fonts, pictures, glyphs and colours that a form
// file cannot hold on this toolkit, and the skin from the library.
class WindowLook {
public:
    // Maps the font names of the forms to fonts that are installed, so that
    // Chinese renders on a fresh machine.
    static void installFontSubstitutions();

    static void apply(Ui::TMain& ui);
    // A search page's controls, made after the rest of the window.
    static void applySearchPage(const SearchPage& page);
    // The skin is a style sheet in the library; a missing one is skipped.
    static void applySkin(QWidget& window, const library::LibraryPath& skinFile);
    static QIcon treeNodeIcon();
};

}  // namespace app
