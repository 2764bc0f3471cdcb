/*
 * Builds a private X session from child processes and tears it down again. start() launches Xvfb,
 * then a session bus, then openbox, and waits for each to show it is ready, because openbox needs
 * the display name and bus address the first two report through pipes. Each pid is recorded in the
 * object as soon as it is known, so an early return destroys the half-built session and stops what
 * was already running.
 */
#include "test_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

extern char** environ;

namespace pemberlox::testing {
namespace {

// Applies to each of the three waits in start() separately, so a start can take up to about 180 s.
constexpr auto kStartLimit = std::chrono::seconds(60);

bool onPath(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  // The pointers go into the strings of `args` and `env`, so `env` must be complete before they
  // are taken: later growth could move the strings.
  std::vector<char*> cargs, cenv;
  for (auto& a : const_cast<std::vector<std::string>&>(args)) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, cargs[0], &fa, nullptr, cargs.data(), cenv.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The first line the child writes to the pipe's write end `fd` (which it
// inherits), within `limit`.
std::string readLine(int fd, std::chrono::seconds limit) {
  std::string line;
  auto end = std::chrono::steady_clock::now() + limit;
  char c;
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Set afresh in each round because select() may change it. Waking every 100 ms lets the loop
    // notice that `limit` has passed.
    timeval tv{0, 100000};
    if (select(fd + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
    // End of file, as when the child dies before writing, ends the wait early with whatever has
    // arrived, perhaps nothing.
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

}  // namespace

std::unique_ptr<TestDisplay> TestDisplay::start(std::string& why) {
  for (const char* program : {"Xvfb", "openbox", "dbus-daemon", "xdotool", "xprop", "xwininfo"}) {
    if (!onPath(program)) {
      why = std::string(program) + " is not installed";
      return nullptr;
    }
  }
  std::unique_ptr<TestDisplay> d(new TestDisplay);
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  pid_t x = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1600x1000x24",
                   "-nolisten", "tcp"},
                  {});
  // With our copy of the write end closed, the child's exit shows as end of file in readLine.
  close(fds[1]);
  std::string number = readLine(fds[0], kStartLimit);
  close(fds[0]);
  // Recorded before the check below, so that a failed start still stops Xvfb.
  if (x > 0) d->pids_.push_back(x);
  if (number.empty()) {
    why = "Xvfb did not start";
    return nullptr;
  }
  d->display_ = ":" + number;

  if (pipe(fds) != 0) return nullptr;
  pid_t bus = spawn({"dbus-daemon", "--session", "--nofork", "--nosyslog",
                     "--print-address=" + std::to_string(fds[1])},
                    {});
  close(fds[1]);
  d->bus_ = readLine(fds[0], kStartLimit);
  close(fds[0]);
  if (bus > 0) d->pids_.push_back(bus);
  if (d->bus_.empty()) {
    why = "the session bus did not start";
    return nullptr;
  }

  pid_t wm = spawn({"openbox", "--sm-disable"}, d->env());
  if (wm > 0) d->pids_.push_back(wm);
  // Generous: on a busy machine a first start reads every font.
  auto end = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < end) {
    // A spawned openbox may not be managing windows yet; this root property appears once it is.
    if (d->run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
      return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  why = "the window manager did not start";
  return nullptr;
}

TestDisplay::~TestDisplay() {
  // Newest first, so openbox and the bus end before the display they may use.
  for (auto it = pids_.rbegin(); it != pids_.rend(); ++it) {
    kill(*it, SIGTERM);
    int status;
    waitpid(*it, &status, 0);
  }
}

std::vector<std::string> TestDisplay::env() const {
  return {"DISPLAY=" + display_, "DBUS_SESSION_BUS_ADDRESS=" + bus_};
}

std::string TestDisplay::run(const std::string& command) const {
  // The shell applies this DISPLAY to the first command of the line only.
  std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
  std::string out;
  // A failed popen gives an empty string, and the command's exit status is dropped, so callers
  // judge by the output alone.
  if (FILE* p = popen(line.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace pemberlox::testing
