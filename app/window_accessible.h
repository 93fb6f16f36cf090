#pragma once

namespace app {

// The main window is a plain widget, which assistive tools would take for a
// filler inside some other window; they are told it is the program's window,
// so a screen reader announces its caption when it becomes active. The
// status bar, a plain frame too, is told as the window's status bar.
class WindowAccessible {
public:
    // Registers the factory once; the main window does this when made.
    static void install();
};

}  // namespace app
