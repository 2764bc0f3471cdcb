// Loading the two run-time modules of app/window/ (see module_abi.h). Each is
// looked for beside the executable (the build tree), then in the program's
// library folder ../lib/pemberlox (an installed program); the environment
// variable PEMBERLOX_WINDOW_MODULE, when set and not empty, names the window
// module's file instead. A module is loaded once and kept. Main thread only.
#pragma once

#include <string>

#include "app/window/module_abi.h"

namespace pemberlox {

// The GTK module with its display open, or null with the reason in `why`.
const window::GtkModule* displayModule(std::string& why);
// The GTK module for reaching a running copy over the session bus (no display
// needed), or null.
const window::GtkModule* busModule();
// The window module, or null with the reason in `why` (the loader's text
// when WebKitGTK or the module itself is missing).
const window::WindowModule* windowModule(std::string& why);

}  // namespace pemberlox
