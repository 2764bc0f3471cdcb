// A graphical session of a test's own: an Xvfb display, a window manager
// (openbox, which honours size hints, minimising and activation the way a
// desktop does) and a session bus. Everything is stopped when destroyed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace pemberlox::testing {

class TestDisplay {
 public:
  // A running session, or null with the reason in `why` (a missing program).
  static std::unique_ptr<TestDisplay> start(std::string& why);
  ~TestDisplay();

  // The environment a program needs to use the session ("NAME=value").
  std::vector<std::string> env() const;
  const std::string& name() const { return display_; }

  // Runs a shell command line against the display; its standard output.
  std::string run(const std::string& command) const;

 private:
  TestDisplay() = default;
  std::string display_;
  std::string bus_;
  std::vector<pid_t> pids_;
};

}  // namespace pemberlox::testing
