#pragma once

#include <functional>

#include "library/library_paths.h"

class QWidget;

namespace app {

// The program after its application object exists: the single-instance
// guard, the main window shown maximised, the about box, the message loop.
// Returns the program's exit code.
//
// What no one can see yet waits for the main window's first paint: the
// guard's local server, the search pages' controls and the about box (a
// hidden window) are made right after it. `firstPainted`, for measurements,
// runs at that point, before them.
int runReader(const library::LibraryPaths& paths, const std::function<void()>& firstPainted = {});

// Runs `work` once, right after `window` has been painted for the first time
// (the paint and its flush to the screen complete).
void afterFirstPaint(QWidget* window, std::function<void()> work);

}  // namespace app
