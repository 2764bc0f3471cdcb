#include "api/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace pemberlox {
namespace {

thread_local bool closeRequested = false;

bool addressOf(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    if (!inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) return false;
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    if (!inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text)) return false;
    port = ntohs(a->sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

}  // namespace

// ConnectionThreads

ConnectionThreads::~ConnectionThreads() {
  shutdown();
}

void ConnectionThreads::reapLocked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->done) {
      it->thread.join();  // its function has returned; only the thread's exit remains
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
  std::unique_lock lock(mu_);
  reapLocked();
  Worker& w = workers_.emplace_back();
  try {
    w.thread = std::thread([this, &w, fn] {
      fn();
      std::lock_guard done(mu_);
      w.done = true;
    });
  } catch (const std::system_error&) {
    // No thread to be had: serve this connection on the accepting thread
    // rather than drop it (the function owns and closes the socket).
    workers_.pop_back();
    lock.unlock();
    fn();
  }
}

void ConnectionThreads::shutdown() {
  std::list<Worker> all;
  {
    std::lock_guard lock(mu_);
    all.splice(all.end(), workers_);
  }
  for (Worker& w : all) {
    if (w.thread.joinable()) w.thread.join();
  }
}

// ConnectionSet

bool ConnectionSet::add(int fd) {
  std::lock_guard lock(mu_);
  if (closed_) return false;
  fds_.insert(fd);
  return true;
}

void ConnectionSet::remove(int fd) {
  std::lock_guard lock(mu_);
  fds_.erase(fd);
}

void ConnectionSet::closeAll() {
  std::lock_guard lock(mu_);
  closed_ = true;
  for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
}

// ConnectionStream

ConnectionStream::ConnectionStream(int fd, std::chrono::milliseconds readTimeout)
    : fd_(fd), readTimeoutMs_(static_cast<int>(readTimeout.count())) {}

bool ConnectionStream::waitFor(short events, int timeoutMs) const {
  pollfd p{fd_, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

bool ConnectionStream::waitForRequest() const {
  return is_readable();
}

bool ConnectionStream::is_readable() const {
  return pos_ < len_ || waitFor(POLLIN, readTimeoutMs_);
}

bool ConnectionStream::is_writable() const {
  return waitFor(POLLOUT, -1);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (pos_ < len_) {
    const size_t n = std::min(size, len_ - pos_);
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }
  if (!waitFor(POLLIN, readTimeoutMs_)) return -1;
  // Large reads (bodies) go straight to the caller; small ones (the parser
  // reads headers a byte at a time) are served from the buffer.
  char* into = size >= kBufferSize ? ptr : buf_;
  const size_t want = size >= kBufferSize ? size : kBufferSize;
  ssize_t got;
  do {
    got = ::recv(fd_, into, want, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0 || into == ptr) return got;
  pos_ = 0;
  len_ = static_cast<size_t>(got);
  return read(ptr, size);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  ssize_t n;
  do {
    n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) addressOf(addr, ip, port);
}

// Close requests

void closeConnectionAfterAnswer() {
  closeRequested = true;
}

bool takeCloseRequest() {
  return std::exchange(closeRequested, false);
}

}  // namespace pemberlox
