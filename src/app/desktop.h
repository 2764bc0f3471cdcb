// The desktop services start-up needs: message boxes, the program's own
// window (or the browser in its place) and opening an address with the
// user's default program. Main thread only. Only the two run-time modules
// (app/window/) touch GTK, so that the program starts and serves without
// GTK, WebKitGTK or a display.
#pragma once

#include <functional>
#include <string>

namespace pemberlox {

struct App;

enum class MsgBoxKind { Error, Information };

// Shows `text` to the user in a modal box and returns when they have closed
// it. The caption and text also go to standard error, where they are all the
// user gets without a display (or after keepOffDisplay).
void msgBox(const std::string& text, const std::string& caption, MsgBoxKind kind);

// Shows the interface at `address` in the program's window and returns when
// the window is closed or the quit signal is raised. Without a window (no
// display, no WebKitGTK) it clears app.desktop, points the user to the
// browser, and returns once the quit signal is raised. When the window loses
// its display, `displayLost` runs on the calling thread in its place; it must
// end the process.
void runWindow(const std::string& address, App& app, const std::function<void()>& displayLost);

// Opens `target` (an address or a path) with the desktop's default handler
// (launchDefault). Returns whether the handler could be started.
bool shellOpen(const std::string& target);

// Whether a graphical session is there to show windows in: a display is
// named and keepOffDisplay was not called.
bool hasDisplay();

// For a run that only serves: from now on nothing here loads GTK or opens
// the display.
void keepOffDisplay();

}  // namespace pemberlox
