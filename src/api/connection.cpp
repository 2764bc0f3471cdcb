/*
 * Moves bytes between a socket and the request reader, and finds where a request head ends in what
 * has arrived. Bytes received too early wait in Connection::pending, with pos marking how far they
 * were read; ConnectionStream empties that buffer before it touches the socket, so the input keeps
 * its order. Waiting is done with poll, and calls interrupted by a signal are repeated.
 * drainBeforeClose comes last, before the Connection's destructor closes the descriptor.
 */
#include "api/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pemberlox {
namespace {

// Sets ip and port only on success; for another address family or a failed conversion both keep
// the caller's values.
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

// True also when poll reports an error or a hang-up: the recv or send that follows then returns at
// once and tells which. A negative timeout waits without limit.
bool pollFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeoutMs);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return false;
  }
}

// Returns 0 when the peer has closed its side, and -1 with errno set on failure.
ssize_t recvSome(int fd, char* into, size_t size) {
  ssize_t got;
  do {
    got = ::recv(fd, into, size, 0);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

Connection::~Connection() {
  ::close(fd);
}

// Shifts the buffer, so views taken from unread() before this call are no longer valid.
void Connection::compact() {
  pending.erase(0, pos);
  pos = 0;
}

size_t requestHeadSize(std::string_view bytes) {
  // Empty lines before a request line are passed over, as clients may send
  // one after a body.
  const size_t start = bytes.find_first_not_of("\r\n");
  if (start == std::string_view::npos) return std::string_view::npos;
  // The searches below count from the request line, so `start` is added back to their results. For
  // "\r\nGET / HTTP/1.1\r\n\r\n" start is 2 and the end is found at 14, giving 2 + 14 + 4 = 20.
  bytes.remove_prefix(start);
  const size_t crlf = bytes.find("\r\n\r\n");
  const size_t lf = bytes.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  // The earlier of the two endings counts; a later one may belong to the body.
  if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) {
    return start + crlf + 4;
  }
  return start + lf + 2;
}

HeadState headState(std::string_view bytes, size_t maxHead) {
  const size_t head = requestHeadSize(bytes);
  // With maxHead 100, a whole head of 100 bytes passes however much body follows it. Without an
  // end, 100 bytes may still grow into one, but 101 cannot.
  if (head != std::string_view::npos && head <= maxHead) return HeadState::kWhole;
  if (head == std::string_view::npos && bytes.size() <= maxHead) return HeadState::kIncomplete;
  return HeadState::kTooLarge;
}

ConnectionStream::ConnectionStream(Connection& conn, std::chrono::milliseconds readTimeout)
    : conn_(conn), readTimeoutMs_(static_cast<int>(readTimeout.count())) {}

bool ConnectionStream::waitFor(short events, int timeoutMs) const {
  return pollFor(conn_.fd, events, timeoutMs);
}

bool ConnectionStream::is_readable() const {
  // Bytes read ahead count first: the socket may stay silent because the rest of the request is
  // already in pending.
  return !conn_.unread().empty() || waitFor(POLLIN, readTimeoutMs_);
}

bool ConnectionStream::is_writable() const {
  return waitFor(POLLOUT, -1);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (const std::string_view ahead = conn_.unread(); !ahead.empty()) {
    const size_t n = std::min(size, ahead.size());
    std::memcpy(ptr, ahead.data(), n);
    conn_.pos += n;
    if (conn_.pos == conn_.pending.size()) {
      conn_.pending.clear();
      conn_.pos = 0;
    }
    return static_cast<ssize_t>(n);
  }
  // A timeout is reported as a failure, not as the 0 that means end of input.
  if (!waitFor(POLLIN, readTimeoutMs_)) return -1;
  // Large reads (bodies) go straight to the caller; small ones (the chunk
  // reader takes its size lines a byte at a time) are served from the
  // read-ahead bytes.
  if (size >= kReadSize) return recvSome(conn_.fd, ptr, size);
  char buf[kReadSize];
  const ssize_t got = recvSome(conn_.fd, buf, sizeof buf);
  if (got <= 0) return got;
  conn_.pending.assign(buf, static_cast<size_t>(got));
  conn_.pos = 0;
  // Goes one level deep at most, since pending now holds at least one byte.
  return read(ptr, size);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  // The socket does not block: a full send buffer waits here until the peer
  // reads on (or the server, closing, shuts the socket down).
  for (;;) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process. The count returned may be less than `size`.
    const ssize_t n = ::send(conn_.fd, ptr, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(POLLOUT, -1)) return -1;
  }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getpeername(conn_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    addressOf(addr, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(conn_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    addressOf(addr, ip, port);
  }
}

void drainBeforeClose(int fd, std::chrono::milliseconds linger) {
  ::shutdown(fd, SHUT_WR);
  // One deadline for the whole loop, so a peer that keeps sending small pieces cannot stretch the
  // wait.
  const auto end = std::chrono::steady_clock::now() + linger;
  char buf[16 * 1024];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !pollFor(fd, POLLIN, static_cast<int>(left.count()))) return;
    const ssize_t n = recvSome(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return;
  }
}

}  // namespace pemberlox
