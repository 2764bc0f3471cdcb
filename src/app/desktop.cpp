#include "app/desktop.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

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
