/*
 * Joins each toolbar command to the TMain handler it fires, its button in either layout and the
 * glyphs those wear, in one constant table. Rows hold pointers to members rather than widgets, so
 * the table needs no window; largeButton() and compactButton() turn a row into the real button of
 * a given form. WindowLook::apply() walks all() this way to dress both rows of buttons.
 */
#include "app/window_commands.h"

#include "app/asset_paths.h"
#include "app/tmain.h"
#include "ui_tmain.h"

namespace app {

namespace {

using U = Ui::TMain;
using A = AssetPaths;
// Both flags are plain bools side by side at the end of a row, so a swapped pair would still
// compile; these names make the mistake visible. The row for "back" ends in 1, kHint, kSteps: one
// image, hint shown, a step through the tree.
constexpr bool kHint = true, kNoHint = false;
constexpr bool kSteps = true, kNoStep = false;

// name, handler, large button, compact button, their glyphs, images per glyph,
// hint shown, steps

const WindowCommand kCommands[] = {
    {"contents pane", &TMain::SpeedButton0Click, &U::TeThemeSpeedButton20, &U::TeThemeSpeedButton11,
     A::glyphContentsLarge, A::glyphContentsCompact, 2, kHint, kNoStep},
    {"back", &TMain::TeThemeSpeedB_BackClick, &U::TeThemeSpeedB_Back, &U::TeThemeSpeedB_Back_M,
     A::glyphBackLarge, A::glyphBackCompact, 1, kHint, kSteps},
    {"forward", &TMain::TeThemeSpeedB_ForeClick, &U::TeThemeSpeedB_Fore, &U::TeThemeSpeedB_Fore_M,
     A::glyphForwardLarge, A::glyphForwardCompact, 1, kHint, kSteps},
    {"preview", &TMain::SpeedButton8Click, &U::TeThemeSpeedButton23, &U::TeThemeSpeedButton14,
     A::glyphPreviewLarge, A::glyphPreviewCompact, 1, kHint, kNoStep},
    {"print", &TMain::TeThemeSpeedButton5Click, &U::TeThemeSpeedButton26, &U::TeThemeSpeedButton17,
     A::glyphPrintLarge, A::glyphPrintCompact, 1, kHint, kNoStep},
    {"copy", &TMain::TeThemeSpeedB_CopyClick, &U::TeThemeSpeedB_Copy, &U::TeThemeSpeedButton15,
     A::glyphCopyLarge, A::glyphCopyCompact, 2, kHint, kNoStep},
    {"font colour", &TMain::TeThemeSpeedB_FontColorClick, &U::TeThemeSpeedB_FontColor,
     &U::TeThemeSpeedB_FontColor_M, A::glyphFontColourLarge, A::glyphFontColourCompact, 1, kNoHint,
     kNoStep},
    {"help", &TMain::SpeedButton23Click, &U::TeThemeSpeedButton21, &U::TeThemeSpeedButton7,
     A::glyphHelpLarge, A::glyphHelpCompact, 2, kHint, kNoStep},
    {"about", &TMain::SpeedButton24Click, &U::TeThemeSpeedButton4, &U::TeThemeSpeedButton6,
     A::glyphAboutLarge, A::glyphAboutCompact, 2, kHint, kNoStep},
    {"home page", &TMain::TeThemeSpeedButton23Click, &U::TeThemeSpeedButton24,
     &U::TeThemeSpeedButton9, A::glyphHomePageLarge, A::glyphHomePageCompact, 2, kNoHint, kNoStep},
    {"exit", &TMain::SpeedButton25Click, &U::TeThemeSpeedButton22, &U::TeThemeSpeedButton8,
     A::glyphExitLarge, A::glyphExitCompact, 1, kHint, kNoStep},
};

}  // namespace

// The span covers a static array and takes its length from it, so it stays valid for the whole run
// and a new row needs no count changed.
std::span<const WindowCommand> WindowCommands::all() { return kCommands; }

// The form must be set up first, as this reads the pointer stored in it. A const form still gives
// a button that can be changed, since only the pointer is const.
ThemeSpeedButton* WindowCommands::largeButton(const Ui::TMain& ui, const WindowCommand& command) {
    return ui.*command.large;
}

ThemeSpeedButton* WindowCommands::compactButton(const Ui::TMain& ui, const WindowCommand& command) {
    return ui.*command.compact;
}

}  // namespace app
