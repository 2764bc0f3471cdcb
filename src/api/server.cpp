#include "api/server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <httplib.h>

#include "api/accept_loop.h"
#include "api/connection.h"
#include "api/framing.h"
#include "api/json_io.h"
#include "api/request_workers.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kMaxPort = 65535;
constexpr std::string_view kAcceptEncodingHeader = "Accept-Encoding";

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

// The whole answer to a request head over the size limit, in the API's error
// shape; the connection ends after it.
std::string headTooLargeAnswer() {
  httplib::Response res;
  writeErr(res, Error::user(std::string(kHeadTooLargeMessage)));
  return fmt::format(
      "HTTP/1.1 {} Request Header Fields Too Large\r\nContent-Type: {}\r\n"
      "Content-Length: {}\r\nConnection: close\r\n\r\n{}",
      kStatusHeadTooLarge, res.get_header_value("Content-Type"), res.body.size(), res.body);
}

// Gives an answer that the library made on its own for a request it could not
// read, and that would go out with an empty body, the API's error shape.
httplib::Server::HandlerResponse refusalBody(const httplib::Request&, httplib::Response& res) {
  if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
  const int status = res.status;
  const LibraryRefusal refusal = libraryRefusal(status);
  writeErr(res, refusal.error);
  res.status = status;
  if (refusal.close) {
    closeConnectionAfterAnswer();
    if (!res.has_header("Connection")) res.set_header("Connection", "close");
  }
  return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

class Server::Impl : public httplib::Server {
 public:
  explicit Impl(const ServerOptions& options)
      : options_(options),
        workers_(options.maxServing,
                 [this](std::unique_ptr<Connection> conn) { serveConnection(std::move(conn)); }) {
    set_socket_options(listenerOptions);
    // Only announced in answers; the accept loop keeps the time itself.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(options.idleTimeout).count());
    // Bodies are cut to size while read (readBody), never refused here: a
    // length announced over the limit is answered before routing.
    set_payload_max_length(std::numeric_limits<size_t>::max());
  }

  // Makes the accept loop once the listener is bound.
  void listening(int boundPort) {
    port = boundPort;
    // httplib listens with a queue of 5 pending connections; a browser
    // opening several at once would have some refused and retried a second
    // later. Listening again on the bound socket raises the queue.
    ::listen(svr_sock_, SOMAXCONN);
    ::fcntl(svr_sock_, F_SETFL, ::fcntl(svr_sock_, F_GETFL) | O_NONBLOCK);
    loop_ = std::make_unique<AcceptLoop>(svr_sock_, options_, [this](std::unique_ptr<Connection> c) {
      workers_.submit(std::move(c));
    });
  }

  Status serve(App& app, std::span<const Route> routes);
  void shutdownAll();
  void waitUntilServed();
  ~Impl() override;

  int port = 0;

 private:
  void serveConnection(std::unique_ptr<Connection> conn);

  const ServerOptions options_;
  RequestWorkers workers_;
  std::unique_ptr<AcceptLoop> loop_;
  std::atomic<bool> closed_{false};
  std::mutex mu_;
  std::condition_variable served_;
  bool serving_ = false;  // guarded by mu_
};

Server::Impl::~Impl() {
  workers_.closeAll();
  workers_.join();
  const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
  if (sock != INVALID_SOCKET) ::close(sock);
}

void Server::Impl::serveConnection(std::unique_ptr<Connection> conn) {
  ConnectionStream stream(*conn, options_.bodyReadTimeout);
  if (conn->headTooLarge) {
    // The library never sees such a head: where it ends, if it has, is past
    // what the server takes in. The answer goes out, then the connection ends.
    const std::string answer = headTooLargeAnswer();
    for (size_t sent = 0; sent < answer.size();) {
      const ssize_t n = stream.write(answer.data() + sent, answer.size() - sent);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    drainBeforeClose(conn->fd, options_.closeLinger);
    return;
  }
  takeCloseRequest();
  bool connectionClosed = false;
  const bool ok = process_request(stream, /*close_connection=*/false, connectionClosed, nullptr);
  const bool outOfStep = takeCloseRequest();
  if (ok && !connectionClosed && !outOfStep && !closed_) {
    loop_->giveBack(std::move(conn));
    return;
  }
  if (outOfStep) drainBeforeClose(conn->fd, options_.closeLinger);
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
    // The guards need only the head: a caller they turn away is answered
    // before its body is read, so a slow or endless body from a page without
    // the token holds no worker. The unread body ends the connection.
    if (refusedByGuards(app, routes, req, res)) {
      closeConnectionAfterAnswer();
      res.set_header("Connection", "close");
      return;
    }
    std::string body;
    if (!readBody(req, reader, body)) {
      // The stream no longer lines up with request boundaries. The library
      // has chosen the status (400, or 415 for an encoding it lacks).
      const int status = res.status >= kStatusBadRequest ? res.status : kStatusBadRequest;
      writeErr(res, bodyReadError(req));
      res.status = status;
      closeConnectionAfterAnswer();
      res.set_header("Connection", "close");
      return;
    }
    httplib::Request full = req;
    full.body = std::move(body);
    dispatchRequest(app, routes, full, res);
  };
  Get(".*", plain);
  Options(".*", plain);
  Post(".*", withBody);
  Put(".*", withBody);
  Patch(".*", withBody);
  Delete(".*", withBody);
  set_error_handler(HandlerWithResponse(refusalBody));
  set_pre_routing_handler([plain](const httplib::Request& req, httplib::Response& res) {
    // Answers go over loopback, where compressing them only costs time: the
    // library would brotli-compress every JSON answer at its slowest setting
    // (minutes for a large lead list). It decides from the request's
    // Accept-Encoding after the handler ran, so the header is dropped here;
    // the request object is the library's own non-const one.
    const_cast<httplib::Request&>(req).headers.erase(std::string(kAcceptEncodingHeader));
    // A request whose length or host cannot be told for sure is not routed
    // at all; its body, if any, stays unread, so the connection ends.
    if (const std::optional<Error> bad = checkFraming(req, kMaxBodyBytes)) {
      writeErr(res, *bad);
      res.set_header("Connection", "close");
      closeConnectionAfterAnswer();
      return HandlerResponse::Handled;
    }
    if (std::ranges::find(kRoutedMethods, req.method) != std::end(kRoutedMethods)) {
      return HandlerResponse::Unhandled;
    }
    plain(req, res);
    return HandlerResponse::Handled;
  });

  const Status result = loop_->run();
  workers_.closeAll();
  workers_.join();
  {
    std::lock_guard lock(mu_);
    serving_ = false;
  }
  served_.notify_all();
  if (result || closed_) return {};
  return result;
}

void Server::Impl::shutdownAll() {
  {
    std::lock_guard lock(mu_);
    closed_ = true;
  }
  if (loop_) loop_->stop();
  workers_.closeAll();
  // No longer listening: new connections are refused from here on. The
  // descriptor itself is closed with the server, once the loop is done with it.
  const socket_t sock = svr_sock_.load();
  if (sock != INVALID_SOCKET) ::shutdown(sock, SHUT_RDWR);
}

void Server::Impl::waitUntilServed() {
  std::unique_lock lock(mu_);
  served_.wait(lock, [this] { return !serving_; });
}

Result<std::unique_ptr<Server>> Server::listen(int port, const ServerOptions& options) {
  const std::string what = fmt::format("listen tcp {}:{}", kHost, port);
  if (port < 0 || port > kMaxPort) return fail(what + ": invalid port");
  auto impl = std::make_unique<Impl>(options);
  errno = 0;
  int bound = port;
  if (port == 0) {
    bound = impl->bind_to_any_port(kHost);
  } else if (!impl->bind_to_port(kHost, port)) {
    bound = -1;
  }
  if (bound < 0) return fail(Error::fromErrno(what, errno != 0 ? errno : EADDRNOTAVAIL));
  impl->listening(bound);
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
