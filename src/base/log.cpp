/*
 * Formats the line before taking the lock, so gMu covers only the descriptor and the writes;
 * reopening swaps the descriptor under that same lock.
 */
#include "base/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include <fmt/format.h>

namespace pemberlox {
namespace {

std::mutex gMu;
int gFd = -1;  // guarded by gMu

void writeAll(int fd, const std::string& s) {
  size_t off = 0;
  while (off < s.size()) {
    // write() may take only part of the bytes, so the loop goes on from the first unwritten one.
    ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n <= 0) return;  // a log that cannot be written is not worth failing for
    off += static_cast<size_t>(n);
  }
}

}  // namespace

bool openLogFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::lock_guard lock(gMu);
  // The old file is closed only once the new one is open; a failed open has returned above and
  // left it in use.
  if (gFd >= 0) ::close(gFd);
  gFd = fd;
  return true;
}

void logLine(const std::string& text) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::string line = fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02} {}\n", tm.tm_year + 1900,
                                 tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, text);
  std::lock_guard lock(gMu);
  if (gFd >= 0) writeAll(gFd, line);
  writeAll(STDERR_FILENO, line);
}

}  // namespace pemberlox
