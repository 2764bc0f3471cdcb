#include "app/desktop.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/desktop_modules.h"

extern char** environ;

namespace pemberlox {
namespace {

bool offDisplay = false;  // main thread only, like everything here

}  // namespace

void keepOffDisplay() { offDisplay = true; }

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
  // xdg-open hands the target to the desktop's default program. The argument
  // vector keeps the target one argument whatever it contains; "--" is not
  // understood by xdg-open, so a target starting with "-" is refused instead.
  if (target.empty() || target[0] == '-') return false;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid;
  // glibc's posix_spawnp reports a program that cannot be started as an error.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Some handlers keep xdg-open running as long as the browser runs, so it is
  // reaped in the background instead of waited for here.
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

}  // namespace pemberlox
