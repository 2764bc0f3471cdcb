// Servers of a test's own standing in for businesses' web sites, and a page
// client that may reach them: the guard refuses 127.0.0.1, so the tests' client
// lets exactly that address through and resolves only the names a test lists.
// TestSite also records what was asked of it. For tests only; the recorded
// list is guarded by a lock because the server answers on its own threads.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "base/context.h"
#include "base/local_server_testing.h"
#include "enrich/address_guard.h"
#include "enrich/page_client.h"
#include "enrich/safe_dial.h"

namespace pemberlox {

// The test's own servers live on 127.0.0.1, which the guard refuses; this
// policy lets exactly that address through and judges everything else as the
// program does.
inline AddressPolicy allowOwnServer() {
  return
      [](const IpAddress& a) { return a == IpAddress::v4(127, 0, 0, 1) || !isRefusedAddress(a); };
}

inline PageClient& testClient() {
  static PageClient client(allowOwnServer());
  return client;
}

// Resolves the listed names only, like a name server the test controls.
inline Resolver fixedResolver(const std::map<std::string, std::vector<std::string>>& answers) {
  return [answers](const Context&, const std::string& host) -> Result<std::vector<IpAddress>> {
    auto it = answers.find(lowerAscii(host));
    if (it == answers.end()) return fail("lookup " + host + ": no such host");
    std::vector<IpAddress> out;
    for (const auto& t : it->second) out.push_back(*IpAddress::parse(t));
    return out;
  };
}

// One request as a TestSite saw it: the Host header and the path, or
// kUnreadableRequest for bytes that were no HTTP request (a TLS handshake
// sent to this plain-HTTP server, for one).
struct SiteRequest {
  std::string host;
  std::string path;
};
inline constexpr const char* kUnreadableRequest = "(unreadable)";

// A plain-HTTP server on 127.0.0.1 serving canned pages by path (any Host).
// A path without a page answers 404.
class TestSite {
 public:
  struct Page {
    std::string body;
    int status = 200;
    std::string contentType = "text/html; charset=utf-8";
    // Waited before answering; the wait ends early when the site closes.
    std::chrono::milliseconds delay{0};
  };

  TestSite() {
    server_.svr.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      Page page;
      bool found = false;
      {
        std::lock_guard lock(mu_);
        requests_.push_back({req.get_header_value("Host"), req.path});
        if (auto it = pages_.find(req.path); it != pages_.end()) {
          page = it->second;
          found = true;
        }
      }
      if (onRequest) onRequest(req.path);
      waitUpTo(page.delay);
      if (!found) {
        res.status = 404;
        return;
      }
      res.status = page.status;
      res.set_content(page.body, page.contentType);
    });
    server_.svr.set_error_handler([this](const httplib::Request& req, httplib::Response&) {
      if (!req.method.empty()) return;
      std::lock_guard lock(mu_);
      requests_.push_back({"", kUnreadableRequest});
    });
  }
  ~TestSite() { closing_ = true; }

  void page(const std::string& path, std::string body) { page(path, Page{std::move(body)}); }
  void page(const std::string& path, Page p) {
    std::lock_guard lock(mu_);
    pages_[path] = std::move(p);
  }

  std::vector<SiteRequest> requests() const {
    std::lock_guard lock(mu_);
    return requests_;
  }
  // The paths asked for, in order.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const SiteRequest& r : requests()) out.push_back(r.path);
    return out;
  }

  int port() const { return server_.port(); }
  // "http://<host>:<port><path>"; `host` must resolve to 127.0.0.1.
  std::string url(const std::string& host, const std::string& path = "/") const {
    return "http://" + host + ":" + std::to_string(port()) + path;
  }

  // Called on the server's thread for every request, before its delay.
  std::function<void(const std::string& path)> onRequest;

 private:
  void waitUpTo(std::chrono::milliseconds d) const {
    const auto end = std::chrono::steady_clock::now() + d;
    while (!closing_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::atomic<bool> closing_{false};
  mutable std::mutex mu_;
  std::map<std::string, Page> pages_;  // guarded by mu_
  std::vector<SiteRequest> requests_;  // guarded by mu_
  LocalServer server_;                 // last: stopped first, while the rest still stands
};

}  // namespace pemberlox
