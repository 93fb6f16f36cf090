#pragma once

namespace app {

// The application title: the caption of the program's message boxes and of
// the error display, and the program's name towards the desktop.
inline constexpr char kApplicationTitle[] = "Quillmere";

}  // namespace app
