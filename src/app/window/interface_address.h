// Which addresses the program's window may show: the interface on its own
// loopback port and nothing else. Outside links reach the user's browser
// through the interface (POST /api/open), never through the window.
#pragma once

#include <string_view>

namespace pemberlox::window {

// True when `uri` is a page of the interface served on 127.0.0.1:`port`.
bool isInterfaceAddress(std::string_view uri, int port);

}  // namespace pemberlox::window
