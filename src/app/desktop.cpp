#include "app/desktop.h"

#include <cstdio>
#include <cstdlib>

#include "app/desktop_modules.h"
#include "app/open_launch.h"

namespace pemberlox {
namespace {

bool offDisplay = false;  // main thread only, like everything here

}  // namespace

void keepOffDisplay() {
  offDisplay = true;
}

bool hasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return !offDisplay && (set("DISPLAY") || set("WAYLAND_DISPLAY"));
}

void msgBox(const std::string& text, const std::string& caption, MsgBoxKind kind) {
  // Standard error always gets the text too: it is what a terminal or a
  // session log keeps of a box once it is closed.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!hasDisplay()) return;
  std::string why;
  if (const window::GtkModule* gtk = displayModule(why))
    gtk->msgBox(text.c_str(), caption.c_str(),
                kind == MsgBoxKind::Error ? window::kBoxError : window::kBoxInformation);
}

bool shellOpen(const std::string& target) {
  return launchDefault(target).has_value();
}

}  // namespace pemberlox
