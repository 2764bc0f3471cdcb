#include "app/window/interface_address.h"

#include <string>

namespace pemberlox::window {

bool isInterfaceAddress(std::string_view uri, int port) {
  // The slash after the port closes the authority: nothing may follow the
  // port that names another host ("@elsewhere") or a longer port number.
  const std::string origin = "http://127.0.0.1:" + std::to_string(port) + "/";
  return port > 0 && uri.starts_with(origin);
}

}  // namespace pemberlox::window
