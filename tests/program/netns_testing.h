// A network namespace of a test's own, for whole-program tests whose fake
// business web sites must sit at addresses the page fetcher's guard lets
// through, without loosening the guard: documentation addresses on the
// namespace's loopback device and an /etc/hosts of the test's own, made with
// iproute2's `ip netns` and removed when the owner is destroyed (needs root).
// Also the servers such a test runs inside: SiteServer answers on a chosen
// address and port and records what it was asked; HangUpListener takes
// connections and closes them at once. Their records are guarded by a lock
// because they serve on threads of their own; everything else is single-threaded.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "base/error.h"
#include "base/local_server_testing.h"

namespace pemberlox::testing {

// Set in the environment of a test process started inside the namespace; its
// value is the namespace's name.
inline constexpr const char* kNamespaceMarker = "PEMBERLOX_TEST_NETNS";

// How a process started by runProcess ended.
struct ProcessEnd {
  std::optional<int> status;  // exit status (128 + signal), nullopt on time-out
  std::string output;         // standard output and error together
};

// Runs `argv` (argv[0] looked up in PATH) with this process's environment plus
// `extraEnv` ("NAME=value"), in a process group of its own that is killed when
// it takes longer than `limit`. An error when the program cannot be started.
Result<ProcessEnd> runProcess(const std::vector<std::string>& argv,
                              const std::vector<std::string>& extraEnv, std::chrono::seconds limit);

// The running test binary, for starting it again inside the namespace.
std::string selfPath();

// What the namespace holds besides its loopback device.
struct NamespaceLayout {
  // IPv4 addresses put on lo (as /32), so they are the namespace's own.
  std::vector<std::string> addresses;
  // Host name to address: the namespace's /etc/hosts, after "127.0.0.1 localhost".
  std::vector<std::pair<std::string, std::string>> hosts;
};

class NetworkNamespace {
 public:
  // Makes the namespace `name` (unique per process: tests may run in
  // parallel) with lo up, `layout`'s addresses on it and its hosts file, and
  // checks that a command can be run inside. The error says what the system
  // refused (no `ip`, no privilege, no namespace support).
  static Result<std::unique_ptr<NetworkNamespace>> make(const std::string& name,
                                                        const NamespaceLayout& layout);
  // Deletes the namespace and its hosts file.
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  // Runs `argv` inside the namespace with kNamespaceMarker set.
  Result<ProcessEnd> run(const std::vector<std::string>& argv, std::chrono::seconds limit) const;

  const std::string& name() const { return name_; }

 private:
  explicit NetworkNamespace(std::string name) : name_(std::move(name)) {}
  std::string name_;
  bool madeEtcNetns_ = false;
};

// A one-shot latch with a bounded wait: lets a test hold a fake server's
// answer until it has looked at the program mid-way.
class Gate {
 public:
  void open();
  // True when opened within `limit`.
  bool wait(std::chrono::seconds limit);

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;  // guarded by mu_
};

struct SiteRequest {
  std::string path;
  std::string host;  // the Host header
};

// An HTTP server on one address and port, answering each path with a handler
// of the test's own (404 for others) and recording every request in order.
class SiteServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  static Result<std::unique_ptr<SiteServer>> start(const std::string& address, int port);
  ~SiteServer();
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  void handle(const std::string& path, Handler h);
  // Answers `path` with an HTML page.
  void page(const std::string& path, const std::string& html);
  // Answers `path` with a 302 to `location`.
  void redirect(const std::string& path, const std::string& location);

  std::vector<SiteRequest> requests() const;
  // The paths asked for, in order.
  std::vector<std::string> paths() const;

 private:
  SiteServer() = default;
  httplib::Server svr_;
  std::unique_ptr<ServingThread> serving_;
  mutable std::mutex mu_;
  std::vector<SiteRequest> requests_;        // guarded by mu_
  std::map<std::string, Handler> handlers_;  // guarded by mu_
};

// Accepts TCP connections on one address and port and closes each at once,
// counting them: a port where a TLS handshake is attempted and fails.
class HangUpListener {
 public:
  static Result<std::unique_ptr<HangUpListener>> start(const std::string& address, int port);
  ~HangUpListener();
  HangUpListener(const HangUpListener&) = delete;
  HangUpListener& operator=(const HangUpListener&) = delete;

  int connections() const { return connections_.load(); }

 private:
  HangUpListener() = default;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
};

}  // namespace pemberlox::testing
