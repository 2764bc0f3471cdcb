#include "api/accept_loop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

namespace pemberlox {
namespace {

// Descriptors left for everything else the program opens (its files, the
// page and directory clients' connections, the request workers' own).
constexpr size_t kReservedDescriptors = 128;
constexpr size_t kMinWaiting = 16;
constexpr int kMaxEvents = 64;
constexpr size_t kReadSize = 4096;
// A pause before accepting again when no descriptor could be freed.
constexpr auto kShortageBackoff = std::chrono::milliseconds(10);

size_t waitingLimit(size_t maxOpen) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return maxOpen;
  const size_t room = lim.rlim_cur > kReservedDescriptors + kMinWaiting
                          ? static_cast<size_t>(lim.rlim_cur) - kReservedDescriptors
                          : kMinWaiting;
  return std::min(maxOpen, room);
}

bool isShortage(int err) {
  return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

}  // namespace

AcceptLoop::AcceptLoop(int listener, const ServerOptions& options, ReadyFn ready)
    : listener_(listener),
      options_(options),
      ready_(std::move(ready)),
      maxWaiting_(waitingLimit(options.maxOpen)),
      epoll_(::epoll_create1(EPOLL_CLOEXEC)),
      wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

AcceptLoop::~AcceptLoop() {
  waiting_.clear();
  if (epoll_ >= 0) ::close(epoll_);
  if (wake_ >= 0) ::close(wake_);
}

Status AcceptLoop::run() {
  if (epoll_ < 0 || wake_ < 0) return fail(Error::fromErrno("epoll", errno != 0 ? errno : EMFILE));
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
  ev.data.fd = listener_;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &ev) != 0) {
    return fail(Error::fromErrno("epoll", errno));
  }
  Status result;
  epoll_event events[kMaxEvents];
  for (;;) {
    {
      MutexLock lock(mu_);
      if (stopped_) break;
    }
    const int n = ::epoll_wait(epoll_, events, kMaxEvents, msUntilNextDeadline());
    if (n < 0 && errno != EINTR) {
      result = fail(Error::fromErrno("epoll", errno));
      break;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) {
        uint64_t count;
        while (::read(wake_, &count, sizeof count) > 0) {
        }
      } else if (fd == listener_) {
        result = acceptAll();
      } else {
        readFrom(fd);
      }
    }
    if (!result) break;
    takeReturned();
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now)
      drop(deadlines_.begin()->second);
  }
  waiting_.clear();
  deadlines_.clear();
  {
    MutexLock lock(mu_);
    stopped_ = true;
    returned_.clear();
  }
  // A closed server's listener fails to accept: that is how stopping looks.
  return result;
}

void AcceptLoop::stop() {
  {
    MutexLock lock(mu_);
    stopped_ = true;
  }
  const uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

void AcceptLoop::giveBack(std::unique_ptr<Connection> conn) {
  {
    MutexLock lock(mu_);
    if (stopped_) return;  // closes the connection
    returned_.push_back(std::move(conn));
  }
  const uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
}

Status AcceptLoop::acceptAll() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      const int err = errno;
      if (err == EINTR || err == ECONNABORTED || err == EPROTO) continue;
      if (err == EAGAIN || err == EWOULDBLOCK) return {};
      if (isShortage(err)) {
        // Room for the new client at the expense of the one that has kept
        // its connection longest without finishing a request.
        if (dropOldest()) continue;
        std::this_thread::sleep_for(kShortageBackoff);
        return {};
      }
      {
        MutexLock lock(mu_);
        if (stopped_) return {};
      }
      return fail(Error::fromErrno("accept", err));
    }
    // Answers go out as soon as they are written: without this an answer
    // written in two pieces (head, then body) on a kept-alive connection
    // waits for the client's delayed acknowledgement, some 40 ms.
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (waiting_.size() >= maxWaiting_) dropOldest();
    wait(std::make_unique<Connection>(fd), /*fresh=*/true);
  }
}

void AcceptLoop::wait(std::unique_ptr<Connection> conn, bool fresh) {
  const int fd = conn->fd;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) != 0) return;  // closes it
  // A new connection's head is due from the start; a kept-alive one first
  // waits idle, unless part of its next request came with the last one.
  const bool started = fresh || !conn->unread().empty();
  Waiting& w = waiting_[fd];
  w.conn = std::move(conn);
  w.started = started;
  w.deadline = deadlines_.end();
  setDeadline(w, Clock::now() + (started ? options_.headerTimeout : options_.idleTimeout));
}

void AcceptLoop::setDeadline(Waiting& w, Clock::time_point at) {
  if (w.deadline != deadlines_.end()) deadlines_.erase(w.deadline);
  w.deadline = deadlines_.emplace(at, w.conn->fd);
}

void AcceptLoop::readFrom(int fd) {
  auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  Waiting& w = it->second;
  Connection& c = *w.conn;
  char buf[kReadSize];
  bool ended = false;  // the client closed its side, or the connection broke
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.pending.append(buf, static_cast<size_t>(n));
      if (c.pending.size() > options_.maxHeadBytes) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended = true;
    break;
  }
  if (!w.started && !c.unread().empty()) {
    w.started = true;
    setDeadline(w, Clock::now() + options_.headerTimeout);
  }
  // A client may send its whole request and then close its sending side; it
  // still gets its answer.
  if (readyToServe(c)) {
    dispatch(fd);
  } else if (ended) {
    drop(fd);
  }
}

bool AcceptLoop::readyToServe(Connection& c) const {
  switch (headState(c.unread(), options_.maxHeadBytes)) {
    case HeadState::kIncomplete:
      return false;
    case HeadState::kWhole:
      return true;
    case HeadState::kTooLarge:
      break;
  }
  c.headTooLarge = true;
  return true;
}

void AcceptLoop::dispatch(int fd) {
  auto it = waiting_.find(fd);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  deadlines_.erase(it->second.deadline);
  std::unique_ptr<Connection> conn = std::move(it->second.conn);
  waiting_.erase(it);
  ready_(std::move(conn));
}

bool AcceptLoop::dropOldest() {
  if (deadlines_.empty()) return false;
  drop(deadlines_.begin()->second);
  return true;
}

void AcceptLoop::drop(int fd) {
  auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  deadlines_.erase(it->second.deadline);
  // Closing the descriptor also takes it out of the epoll set.
  waiting_.erase(it);
}

void AcceptLoop::takeReturned() {
  std::vector<std::unique_ptr<Connection>> back;
  {
    MutexLock lock(mu_);
    back.swap(returned_);
  }
  for (auto& conn : back) {
    conn->compact();
    if (readyToServe(*conn)) {
      ready_(std::move(conn));  // the next request came along with the last
    } else {
      wait(std::move(conn), /*fresh=*/false);
    }
  }
}

int AcceptLoop::msUntilNextDeadline() const {
  if (deadlines_.empty()) return -1;
  const auto left = deadlines_.begin()->first - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, so that the wait never ends just before the deadline.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace pemberlox
