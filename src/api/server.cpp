#include "api/server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <httplib.h>

#include "api/connection.h"
#include "api/json_io.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kMaxPort = 65535;
// The time a client has to send each piece of a request's headers, and to
// start its next request on a kept-alive connection.
constexpr std::chrono::seconds kHeaderReadTimeout{10};

// Methods that httplib routes to handlers of ours; any other method it knows
// is answered from the pre-routing hook, so every method reaches one dispatcher.
constexpr std::string_view kRoutedMethods[] = {"GET", "HEAD",  "OPTIONS", "POST",
                                               "PUT", "PATCH", "DELETE"};

// The listening socket: address reuse so that a restart finds the port free
// at once, but no port sharing, so that a second copy cannot bind our port
// and must find us instead; not inherited by programs we start.
void listenerOptions(socket_t sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ::fcntl(sock, F_SETFD, FD_CLOEXEC);
}

// Whether the request says it has a body. One that says neither a length nor
// chunks has none, however the library would otherwise wait for the peer to
// close.
bool announcesBody(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding") ||
         (req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0");
}

// Reads the body, keeps at most kMaxBodyBytes of it and drops the rest, so
// that the next request on the connection starts where it should.
bool readBody(const httplib::Request& req, const httplib::ContentReader& reader,
              std::string& body) {
  if (!announcesBody(req)) return true;
  if (req.is_multipart_form_data()) {
    // Form uploads are nothing the API takes: read and drop.
    return reader([](const httplib::MultipartFormData&) { return true; },
                  [](const char*, size_t) { return true; });
  }
  return reader([&body](const char* data, size_t n) {
    body.append(data, std::min(n, kMaxBodyBytes - body.size()));
    return true;
  });
}

}  // namespace

class Server::Impl : public httplib::Server {
 public:
  Impl() {
    new_task_queue = [] { return new ConnectionThreads(); };
    set_socket_options(listenerOptions);
    set_read_timeout(kHeaderReadTimeout);
    set_write_timeout(0, 0);  // answers take as long as the client needs
    // Only announced in answers; the connection loop waits this long itself.
    set_keep_alive_timeout(kHeaderReadTimeout.count());
    // Bodies are cut to size while read (readBody), never refused for their length.
    set_payload_max_length(std::numeric_limits<size_t>::max());
  }

  Status serve(App& app, std::span<const Route> routes);
  void shutdownAll();
  // httplib listens with a queue of 5 pending connections; a browser opening
  // several at once while the accepting thread waits for a core would have
  // some of them refused and retried a second later. Listening again on the
  // bound socket only raises the queue to the system's maximum.
  void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
  void waitUntilServed();

  int port = 0;

 private:
  bool process_and_close_socket(socket_t sock) override;

  ConnectionSet connections_;
  std::atomic<bool> closed_{false};
  std::mutex mu_;
  std::condition_variable served_;
  bool serving_ = false;  // guarded by mu_
};

bool Server::Impl::process_and_close_socket(socket_t sock) {
  bool ok = false;
  if (connections_.add(sock)) {
    ::fcntl(sock, F_SETFD, FD_CLOEXEC);
    ConnectionStream stream(sock, kHeaderReadTimeout);
    takeCloseRequest();
    while (stream.waitForRequest()) {
      bool connectionClosed = false;
      ok = process_request(stream, /*close_connection=*/false, connectionClosed, nullptr);
      if (takeCloseRequest() || !ok || connectionClosed) break;
    }
    connections_.remove(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

Status Server::Impl::serve(App& app, std::span<const Route> routes) {
  {
    std::lock_guard lock(mu_);
    if (closed_) return {};
    serving_ = true;
  }
  const Handler plain = [&app, routes](const httplib::Request& req, httplib::Response& res) {
    // The library leaves the body of such a request (a GET, say) unread in
    // the stream, where it would be taken for the next request.
    if (announcesBody(req)) closeConnectionAfterAnswer();
    handleRequest(app, routes, req, res);
  };
  const HandlerWithContentReader withBody = [&app, routes](const httplib::Request& req,
                                                           httplib::Response& res,
                                                           const httplib::ContentReader& reader) {
    std::string body;
    if (!readBody(req, reader, body)) {
      // The stream no longer lines up with request boundaries.
      closeConnectionAfterAnswer();
      res.set_header("Connection", "close");
      if (res.status < kStatusBadRequest) res.status = kStatusBadRequest;
      return;
    }
    httplib::Request full = req;
    full.body = std::move(body);
    handleRequest(app, routes, full, res);
  };
  Get(".*", plain);
  Options(".*", plain);
  Post(".*", withBody);
  Put(".*", withBody);
  Patch(".*", withBody);
  Delete(".*", withBody);
  set_pre_routing_handler([plain](const httplib::Request& req, httplib::Response& res) {
    if (std::ranges::find(kRoutedMethods, req.method) != std::end(kRoutedMethods)) {
      return HandlerResponse::Unhandled;
    }
    plain(req, res);
    return HandlerResponse::Handled;
  });

  errno = 0;
  const bool ok = listen_after_bind();
  const int err = errno;
  {
    std::lock_guard lock(mu_);
    serving_ = false;
  }
  served_.notify_all();
  if (ok || closed_) return {};
  return fail(Error::fromErrno("accept", err != 0 ? err : EIO));
}

void Server::Impl::shutdownAll() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  connections_.closeAll();
  const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
  if (sock != INVALID_SOCKET) {
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
  }
}

void Server::Impl::waitUntilServed() {
  std::unique_lock lock(mu_);
  served_.wait(lock, [this] { return !serving_; });
}

Result<std::unique_ptr<Server>> Server::listen(int port) {
  const std::string what = fmt::format("listen tcp {}:{}", kHost, port);
  if (port < 0 || port > kMaxPort) return fail(what + ": invalid port");
  auto impl = std::make_unique<Impl>();
  errno = 0;
  int bound = port;
  if (port == 0) {
    bound = impl->bind_to_any_port(kHost);
  } else if (!impl->bind_to_port(kHost, port)) {
    bound = -1;
  }
  if (bound < 0) return fail(Error::fromErrno(what, errno != 0 ? errno : EADDRNOTAVAIL));
  impl->port = bound;
  impl->widenBacklog();
  return std::unique_ptr<Server>(new Server(std::move(impl)));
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
