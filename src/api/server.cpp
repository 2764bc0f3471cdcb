// The server is made of pieces of its own around cpp-httplib's request and
// answer types, which the route table and the handlers take: a listening
// socket, an accept loop that waits for request heads (accept_loop.h), the
// request workers (request_workers.h) and one exchange per request
// (http_exchange.h), which parses heads and bodies and writes answers. The
// library's own server is not used: reaching its parser meant deriving from
// it and calling protected members, which a packaged update may change
// without notice, and it applies framing rules of its own beside the
// server's. A parser of ours is a few hundred lines that apply exactly the
// rules the server enforces, is fuzzed over an in-memory stream, and needs
// from the library only its public types and three small helpers (URL
// decoding, query parsing and the body decoders).
#include "api/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "api/accept_loop.h"
#include "api/connection.h"
#include "api/http_exchange.h"
#include "api/request_workers.h"
#include "base/mutex.h"

namespace pemberlox {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kMaxPort = 65535;

// The listening socket on kHost:port, not blocking: address reuse so that a
// restart finds the port free at once, but no port sharing, so that a second
// copy cannot bind our port and must find us instead; not inherited by
// programs we start; a queue as long as the system allows, so that a browser
// opening several connections at once has none refused.
Result<int> openListener(int port, const std::string& what) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(Error::fromErrno(what, errno));
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, kHost, &addr.sin_addr);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(Error::fromErrno(what, err));
  }
  return fd;
}

int boundPort(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

}  // namespace

class Server::Impl {
 public:
  Impl(int listener, const ServerOptions& options)
      : port(boundPort(listener)),
        listener_(listener),
        options_(options),
        workers_(options.maxServing,
                 [this](std::unique_ptr<Connection> conn) { serveConnection(std::move(conn)); }),
        loop_(listener, options,
              [this](std::unique_ptr<Connection> c) { workers_.submit(std::move(c)); }) {}
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  Status serve(App& app, std::span<const Route> routes) EXCLUDES(mu_);
  void shutdownAll() EXCLUDES(mu_);
  void waitUntilServed() EXCLUDES(mu_);

  const int port;

 private:
  void serveConnection(std::unique_ptr<Connection> conn);

  const int listener_;
  const ServerOptions options_;
  // Set by serve() before the accept loop runs, so before any worker starts.
  std::optional<ExchangeContext> exchange_;
  RequestWorkers workers_;
  AcceptLoop loop_;
  // Written under mu_, read without it by the workers.
  std::atomic<bool> closed_{false};
  Mutex mu_;
  CondVar served_;  // signalled when serve() returns
  bool serving_ GUARDED_BY(mu_) = false;
};

Server::Impl::~Impl() {
  workers_.closeAll();
  workers_.join();
  ::close(listener_);
}

void Server::Impl::serveConnection(std::unique_ptr<Connection> conn) {
  ConnectionStream stream(*conn, options_.bodyReadTimeout);
  After after;
  if (conn->headTooLarge) {
    // Where such a head ends, if it has, is past what the server takes in.
    after = refuseHeadTooLarge(stream);
  } else {
    const std::string head(conn->unread().substr(0, requestHeadSize(conn->unread())));
    conn->pos += head.size();
    after = serveExchange(*exchange_, head, stream);
  }
  if (after == After::kNextRequest && !closed_) {
    loop_.giveBack(std::move(conn));
    return;
  }
  if (after == After::kDrainAndClose) drainBeforeClose(conn->fd, options_.closeLinger);
}

Status Server::Impl::serve(App& app, std::span<const Route> routes) {
  {
    MutexLock lock(mu_);
    if (closed_) return {};
    serving_ = true;
  }
  // Only announced in answers; the accept loop keeps the time itself.
  exchange_.emplace(app, routes, std::chrono::ceil<std::chrono::seconds>(options_.idleTimeout));
  Status result = loop_.run();
  workers_.closeAll();
  workers_.join();
  {
    MutexLock lock(mu_);
    serving_ = false;
    served_.signalAll(mu_);
  }
  if (result || closed_) return {};
  return result;
}

void Server::Impl::shutdownAll() {
  {
    MutexLock lock(mu_);
    closed_ = true;
  }
  loop_.stop();
  workers_.closeAll();
  // No longer listening: new connections are refused from here on. The
  // descriptor itself is closed with the server, once the loop is done with it.
  ::shutdown(listener_, SHUT_RDWR);
}

void Server::Impl::waitUntilServed() {
  MutexLock lock(mu_);
  while (serving_) served_.wait(mu_);
}

Result<std::unique_ptr<Server>> Server::listen(int port, const ServerOptions& options) {
  const std::string what = fmt::format("listen tcp {}:{}", kHost, port);
  if (port < 0 || port > kMaxPort) return fail(what + ": invalid port");
  const Result<int> listener = openListener(port, what);
  if (!listener) return fail(listener.error());
  return std::unique_ptr<Server>(new Server(std::make_unique<Impl>(*listener, options)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Server::~Server() {
  impl_->shutdownAll();
  impl_->waitUntilServed();
}

int Server::port() const {
  return impl_->port;
}

Status Server::serve(App& app) {
  return serve(app, routeTable());
}

Status Server::serve(App& app, std::span<const Route> routes) {
  return impl_->serve(app, routes);
}

void Server::close() {
  impl_->shutdownAll();
}

}  // namespace pemberlox
