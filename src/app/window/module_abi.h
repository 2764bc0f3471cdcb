// What the program and its two run-time modules agree on. The program loads
// them with dlopen, so that a machine without GTK or WebKitGTK, or a session
// without a display, still starts and serves the interface in the browser:
//   - the GTK module (GTK 3 only): the display, message boxes and reaching
//     the window of a copy that already runs;
//   - the window module (WebKitGTK 4.1 and GTK 3): the program's own window.
// Only plain C types cross the boundary, and every entry runs on the main
// thread except WindowModule::endLoop.
#pragma once

#include <cstddef>

namespace pemberlox::window {

// The desktop's name for the program: the GApplication id that a running
// window holds on the session bus, the X11 WM_CLASS / Wayland app id of its
// windows, and the name of its .desktop entry and icon.
inline constexpr const char* kAppId = "com.pemberlox.Pemberlox";
inline constexpr const char* kAppObjectPath = "/com/pemberlox/Pemberlox";

// Raised when a module's layout changes, so that a stale module next to a new
// program is refused instead of called wrongly.
inline constexpr int kModuleAbi = 2;

inline constexpr const char* kGtkModuleFile = "libpemberlox-gtk.so";
inline constexpr const char* kGtkModuleEntry = "pemberlox_gtk_module";
inline constexpr const char* kWindowModuleFile = "libpemberlox-window.so";
inline constexpr const char* kWindowModuleEntry = "pemberlox_window_module";

enum BoxKind : int { kBoxError = 0, kBoxInformation = 1 };

struct GtkModule {
  int abi;
  // Opens the display (once; later calls give the first answer). False, with
  // the reason in `why`, when there is none to open.
  bool (*openDisplay)(char* why, size_t whyLen);
  // A modal message box with one OK button; returns when it is closed.
  // Requires: openDisplay gave true.
  void (*msgBox)(const char* text, const char* caption, int kind);
  // Asks the copy whose window holds kAppId on the session bus to bring it
  // forward. False when no such window can be reached.
  bool (*activateRunning)();
};

struct WindowRequest {
  const char* address;  // the interface's address, token included
  int port;             // the port in `address`: the only place the view may go
  const char* dataDir;  // website data and cache go in a folder of it
  const char* icon;     // the icon as SVG text
  size_t iconLen;
  // Called with `context` on the main thread when the window's connection to
  // the display is lost (the display server ended, or dropped the program):
  // the program saves and ends there, and the call does not return. May be
  // null; the process then ends the way the toolkit ends it.
  void (*displayLost)(void* context);
  void* context;
};

struct WindowModule {
  int abi;
  // Shows the interface and runs the main loop until the window is closed or
  // endLoop is called. False, with the reason in `why`, when no window could
  // be made (nothing is shown then). Requires: the GTK module opened the
  // display.
  bool (*runWindow)(const WindowRequest* request, char* why, size_t whyLen);
  // Closes the window the way the user does (the page saves first) and ends
  // the loop. Callable from any thread, also before or after runWindow.
  void (*endLoop)();
};

}  // namespace pemberlox::window
