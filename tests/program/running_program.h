// A copy of the real pemberlox binary started for a test: its own data
// folder, its standard output and error caught in files, no display or
// session bus unless the test gives them, and the key store under the test's
// folder. Stops the process when destroyed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>

namespace pemberlox::testing {

// A fresh folder under the system's temporary folder, removed when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& data);

class RunningProgram {
 public:
  // Starts the binary with `args`; `home` holds the data folder, the key store
  // and the captured output. `env` ("NAME=value") is added to the
  // environment, for example a display.
  RunningProgram(const std::vector<std::string>& args, const std::string& home,
                 const std::vector<std::string>& env = {});
  ~RunningProgram();

  // Waits for the address line on standard output ("" when none came in time).
  std::string waitForAddress(std::chrono::seconds limit = std::chrono::seconds(20));
  // Waits for the process to end; its exit status, or nullopt on time-out.
  std::optional<int> waitForExit(std::chrono::seconds limit = std::chrono::seconds(20));
  void signal(int sig);
  pid_t pid() const { return pid_; }

  std::string stdoutText() const;
  std::string stderrText() const;

  // Valid after waitForAddress.
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  // A client for 127.0.0.1:port() that sends the right Host header.
  httplib::Client client() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string outPath_, errPath_;
  int port_ = 0;
  std::string token_;
};

}  // namespace pemberlox::testing
