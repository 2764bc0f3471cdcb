// ServingThread: runs an httplib server of a test's own (plain or TLS) on a
// loopback address and a free port, on a thread of its own, from the moment
// it is made until it is destroyed; and LocalServer, a plain server that
// carries its own ServingThread. Every fake peer of the tests (directories,
// business sites, a program holding the port) is served this way. For tests
// and benchmarks only.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pemberlox {

class ServingThread {
 public:
  // Binds `svr` to `ip` and `port` (0: a free one) and serves it. Register
  // the server's handlers first. listening() tells whether the bind worked.
  explicit ServingThread(httplib::Server& svr, std::string ip = "127.0.0.1", int port = 0)
      : svr_(svr), ip_(std::move(ip)) {
    if (port == 0) {
      port_ = svr_.bind_to_any_port(ip_);
    } else {
      port_ = svr_.bind_to_port(ip_, port) ? port : -1;
    }
    if (port_ <= 0) return;
    thread_ = std::thread([this] {
      svr_.listen_after_bind();
      ended_ = true;
    });
    // stop() before the loop runs would be lost and leave the thread serving.
    while (!svr_.is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ServingThread() {
    if (!thread_.joinable()) return;
    svr_.stop();
    thread_.join();
  }
  ServingThread(const ServingThread&) = delete;
  ServingThread& operator=(const ServingThread&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://<ip>:<port><path>", an IPv6 address in brackets.
  std::string url(const std::string& path = "/") const {
    const std::string host = ip_.find(':') == std::string::npos ? ip_ : "[" + ip_ + "]";
    return "http://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  httplib::Server& svr_;
  std::string ip_;
  int port_ = -1;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// A plain HTTP server of the test's own, serving from construction. Handlers
// added to `svr` afterwards are seen by later requests.
class LocalServer {
 public:
  explicit LocalServer(const char* ip = "127.0.0.1") : serving_(configured(svr), ip) {}

  std::string url(const std::string& path) const { return serving_.url(path); }
  int port() const { return serving_.port(); }

  httplib::Server svr;

 private:
  // One request per connection: a kept-alive connection would hold the
  // server's worker, and so its shutdown, for seconds.
  static httplib::Server& configured(httplib::Server& s) {
    s.set_keep_alive_max_count(1);
    return s;
  }
  ServingThread serving_;
};

}  // namespace pemberlox
