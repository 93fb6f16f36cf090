#pragma once

#include <QLatin1String>
#include <span>

namespace Ui {
class TMain;
}

namespace app {

class TMain;
class ThemeSpeedButton;

// One command of the toolbar: the handler the form names it by, its two
// buttons (large layout, compact layout) and their glyphs.
struct WindowCommand {
    const char* name;  // what the command does, in plain words
    void (TMain::*handler)();
    ThemeSpeedButton* Ui::TMain::*large;
    ThemeSpeedButton* Ui::TMain::*compact;
    QLatin1String largeGlyph;
    QLatin1String compactGlyph;
    int glyphImages;  // 2: a normal and a disabled image side by side
    bool showHint;
    // A step through the contents tree: usable only while the contents page
    // of the left pane is the one the reader chose.
    bool steps;
};

// The window's toolbar commands, in the order their buttons stand in a row.
// The wiring, the glyphs and the enabling of the stepping buttons all read
// this one table.
class WindowCommands {
public:
    static std::span<const WindowCommand> all();
    // The command's button in each layout.
    static ThemeSpeedButton* largeButton(const Ui::TMain& ui, const WindowCommand& command);
    static ThemeSpeedButton* compactButton(const Ui::TMain& ui, const WindowCommand& command);
};

}  // namespace app
