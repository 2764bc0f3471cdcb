// FakeServer: a real HTTP server of a test's own on 127.0.0.1 and a free
// port, standing in for SerpApi, Nominatim or Overpass (and SilentPeer, one
// that never answers). It records every
// request (method, path, query, headers, body) and answers each path with a
// canned status and body. For tests only; the recorded list is guarded by a
// lock because the server answers on its own threads.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/local_server_testing.h"
#include "search/endpoints.h"

namespace pemberlox::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, without "?"
  httplib::Headers headers;
  std::string body;

  bool has(const std::string& name) const { return headers.contains(name); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

class FakeServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  FakeServer() {
    // One request per connection: a kept-alive connection would hold the
    // server's worker, and so its shutdown, for seconds.
    svr_.set_keep_alive_max_count(1);
    auto serve = [this](const httplib::Request& req, httplib::Response& res) {
      RecordedRequest r{req.method, req.path, "", req.headers, req.body};
      if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
      Handler h;
      {
        std::lock_guard lock(mu_);
        requests_.push_back(r);
        if (auto it = handlers_.find(req.path); it != handlers_.end()) h = it->second;
      }
      if (h) {
        h(req, res);
      } else {
        res.status = 404;
      }
    };
    svr_.Get(".*", serve);
    svr_.Post(".*", serve);
    serving_ = std::make_unique<ServingThread>(svr_);
  }
  ~FakeServer() { serving_.reset(); }
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  void handle(const std::string& path, Handler h) {
    std::lock_guard lock(mu_);
    handlers_[path] = std::move(h);
  }
  void answer(const std::string& path, int status, const std::string& body,
              const std::string& contentType = "application/json") {
    handle(path, [status, body, contentType](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (!body.empty()) res.set_content(body, contentType);
    });
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  std::string url(const std::string& path) const { return serving_->url(path); }

 private:
  httplib::Server svr_;
  std::unique_ptr<ServingThread> serving_;
  mutable std::mutex mu_;
  std::vector<RecordedRequest> requests_;    // guarded by mu_
  std::map<std::string, Handler> handlers_;  // guarded by mu_
};

// A peer that takes connections (the kernel's backlog accepts them) and
// never says a word.
class SilentPeer {
 public:
  SilentPeer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Should the socket not listen, port 0 makes every use of it fail.
    socklen_t len = sizeof a;
    const bool listening = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                           listen(fd_, 8) == 0 &&
                           getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    port_ = listening ? ntohs(a.sin_port) : 0;
  }
  ~SilentPeer() { close(fd_); }
  SilentPeer(const SilentPeer&) = delete;
  SilentPeer& operator=(const SilentPeer&) = delete;
  std::string url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_;
  int port_;
};

// Points the directory endpoints at `server` for the life of this object.
class ScopedEndpoints {
 public:
  explicit ScopedEndpoints(const FakeServer& server) : saved_(endpoints()) {
    Endpoints e;
    e.serpSearch = server.url("/search.json");
    e.serpAccount = server.url("/account.json");
    e.nominatimSearch = server.url("/search");
    e.overpassInterpreter = server.url("/api/interpreter");
    setEndpoints(e);
  }
  ~ScopedEndpoints() { setEndpoints(saved_); }

 private:
  Endpoints saved_;
};

}  // namespace pemberlox::testing
