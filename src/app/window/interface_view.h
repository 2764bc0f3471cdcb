// The web view that shows the interface, with the program's rules built in:
// it shows only the interface (other navigations, new windows, downloads and
// dropped files are refused), offers no developer tools and no context menu,
// keeps its website data and cache in a folder of the data folder, uses no
// proxy, and reloads the page when its web process ends unexpectedly.
// Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include "app/window/module_abi.h"

namespace pemberlox::window {

// A new view (floating reference) ready to load `request.address`.
WebKitWebView* makeInterfaceView(const WindowRequest& request);

}  // namespace pemberlox::window
