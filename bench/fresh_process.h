// Runs this benchmark again in a fresh process and reads the numbers it
// prints: opening is measured the way the program opens its store, once,
// at start, with a heap that nothing ran in before.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pemberlox {

// Runs `this program flag dir`, with `inChild` run in the child first (to set
// its environment), and gives the numbers it printed on standard output;
// none when it failed.
inline std::vector<double> numbersFromFreshProcess(const char* flag, const std::string& dir,
                                                   const std::function<void()>& inChild = {}) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (inChild) inChild();
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(self.c_str(), self.c_str(), flag, dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::vector<double> numbers;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return numbers;
  const char* p = out.c_str();
  char* end = nullptr;
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    numbers.push_back(v);
    p = end;
  }
  return numbers;
}

}  // namespace pemberlox
