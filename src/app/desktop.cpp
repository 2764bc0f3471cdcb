#include "app/desktop.h"

#include <cstdio>
#include <cstdlib>

#include "app/open_launch.h"

namespace pemberlox {

bool hasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void msgBox(const std::string& text, const std::string& caption, MsgBoxKind kind) {
  // The graphical dialog arrives with the desktop window; until then every box
  // is written where a terminal or a log catches it.
  (void)kind;
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

bool shellOpen(const std::string& target) { return launchDefault(target).has_value(); }

}  // namespace pemberlox
