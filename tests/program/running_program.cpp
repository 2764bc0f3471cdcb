/*
 * Starts the binary with its output sent to files under `home`, then follows it from outside by
 * re-reading those files and polling waitpid. A caller constructs it, then calls waitForAddress,
 * which takes from the first output line the port and token that client() and the requests depend
 * on. The exit status is kept once read, because a child can be reaped only one time; signal and
 * the destructor look at it before they touch the pid. Small file helpers and a self-removing
 * folder serve the tests around it.
 */
#include "running_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

extern char** environ;

namespace pemberlox::testing {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so it needs a writable string and not a literal.
  std::string tmpl = (std::filesystem::temp_directory_path() / "pemberlox-test-XXXXXX").string();
  path_ = mkdtemp(tmpl.data());
}

TempDir::~TempDir() {
  // With an error code, a folder that cannot be removed does not throw out of the destructor,
  // which would end the test process.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args, const std::string& home,
                               const std::vector<std::string>& extraEnv) {
  outPath_ = home + "/stdout.txt";
  errPath_ = home + "/stderr.txt";
  std::vector<std::string> argv = {PEMBERLOX_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of `argv`, so the vector must stay unchanged until the
  // spawn is over; the same holds for `env` below.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  // The child sees no display and keeps everything of its own under `home`.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view kv(*e);
    // Inherited values are dropped, not merely followed by new ones: with two HOME entries, getenv
    // usually finds the first.
    if (kv.starts_with("DISPLAY=") || kv.starts_with("WAYLAND_DISPLAY=") ||
        kv.starts_with("DBUS_SESSION_BUS_ADDRESS=") || kv.starts_with("XDG_DATA_HOME=") ||
        kv.starts_with("XDG_CONFIG_HOME=") || kv.starts_with("HOME="))
      continue;
    env.emplace_back(kv);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_DATA_HOME=" + home + "/share");
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn returns its error instead of setting errno. A pid of -1 then turns signal,
  // waitForExit and the destructor into no-ops.
  if (posix_spawn(&pid_, PEMBERLOX_BINARY, &fa, nullptr, cargv.data(), cenv.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
}

RunningProgram::~RunningProgram() {
  // Once reaped, the pid may belong to another process, so it must not be killed. Otherwise the
  // waitpid after the kill keeps a zombie from staying behind.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int st;
    waitpid(pid_, &st, 0);
  }
}

std::string RunningProgram::waitForAddress(std::chrono::seconds limit) {
  // The newline is part of the pattern so that a half-written line does not match; it is cut off
  // again before the address is returned.
  static const std::regex kLine(R"(^http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32})\n)");
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::string out = stdoutText();
    std::smatch m;
    if (std::regex_search(out, m, kLine)) {
      port_ = std::stoi(m[1]);
      token_ = m[2];
      return m[0].str().substr(0, m[0].length() - 1);
    }
    // A zero limit polls just once. When the program has already ended, there is no point in
    // waiting out the limit.
    if (waitForExit(std::chrono::seconds(0))) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return "";
}

std::optional<int> RunningProgram::waitForExit(std::chrono::seconds limit) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  auto end = std::chrono::steady_clock::now() + limit;
  do {
    int st;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // An exit code is passed on as it is; death by SIGKILL, signal 9, gives 128 + 9 = 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

void RunningProgram::signal(int sig) {
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::string RunningProgram::stdoutText() const {
  return readFile(outPath_);
}
std::string RunningProgram::stderrText() const {
  return readFile(errPath_);
}

httplib::Client RunningProgram::client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(5);
  c.set_read_timeout(10);
  return c;
}

}  // namespace pemberlox::testing
