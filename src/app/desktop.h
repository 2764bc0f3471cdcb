// The desktop services start-up needs: message boxes and opening an address
// with the user's default program. Main thread only.
#pragma once

#include <string>

namespace pemberlox {

enum class MsgBoxKind { Error, Information };

// Shows `text` to the user and returns when they have read it. Without a
// graphical session (no DISPLAY or WAYLAND_DISPLAY) the caption and text go to
// standard error.
void msgBox(const std::string& text, const std::string& caption, MsgBoxKind kind);

// Opens `target` (an address or a path) with the desktop's default handler
// (launchDefault). Returns whether the handler could be started.
bool shellOpen(const std::string& target);

// Whether a graphical session is there to show windows in.
bool hasDisplay();

}  // namespace pemberlox
