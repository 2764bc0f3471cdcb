// launchDefault: hands a link or a local path to the desktop's default program
// for it, through GIO's default-handler launch: no shell in between, the
// target passed as one argument, the started program reaped by GIO and
// holding none of our descriptors. Does not wait for the program. Callable
// from any thread.
#pragma once

#include <string>

#include "base/error.h"

namespace pemberlox {

// `target` is a URI ("https://...", "mailto:...") or a local path (made
// absolute first). Fails, with a short text for "Couldn't open it: %v", for a
// target holding control characters, for one no program is set to open, and
// when the program cannot be started (a target beyond the system's argument
// limit among others).
Status launchDefault(const std::string& target);

// Whether `target` holds an ASCII control character (line breaks included);
// such a target is never handed to another program.
bool hasControlCharacter(const std::string& target);

}  // namespace pemberlox
