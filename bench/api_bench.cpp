// Speed of the local server: the round trip of a kept-alive connection (GET
// /api/ping, and GET /api/leads over a small store), and how fast a fresh
// ping is answered while a crowd of slow clients keeps connections open,
// each trickling its request head a byte at a time. Run without arguments;
// it works in a fresh temporary folder and removes it at the end.
//
//   api_bench [--requests N] [--slow N]
//
// Goals: kept-alive round trips well under a millisecond (no ~40 ms stall
// per answer); a fresh ping within a second with 1,000 slow clients connected.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api/app.h"
#include "api/server.h"
#include "base/ids.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRequests = 500;
constexpr int kDefaultSlowClients = 1000;
constexpr int kStoreLeads = 20;
constexpr int kFreshPings = 20;
// How often each slow client sends its next byte.
constexpr auto kDripInterval = std::chrono::seconds(1);
constexpr auto kFreshPingGoal = std::chrono::seconds(1);
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Spread {
  double median = 0, p99 = 0, max = 0;
};

Spread spread(std::vector<double> v) {
  std::ranges::sort(v);
  if (v.empty()) return {};
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

void check(bool ok, const char* what, const std::string& detail = "") {
  if (ok) return;
  std::fprintf(stderr, "%s failed %s\n", what, detail.c_str());
  std::exit(1);
}

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Times `n` requests for `path` on one kept-alive connection.
Spread keptAlive(int port, const std::string& path, int n) {
  httplib::Client c("127.0.0.1", port);
  c.set_keep_alive(true);
  const httplib::Headers h{{"X-Token", kToken}};
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    auto r = c.Get(path, h);
    check(r && r->status == 200, "kept-alive request", path);
    ms.push_back(msSince(t0));
  }
  return spread(ms);
}

// Opens `n` connections that each send a request head one byte per
// kDripInterval, pings afresh while they do, and tells the pings' times.
Spread pingsAmongSlowClients(int port, int n, int& connected) {
  std::vector<int> slow;
  for (int i = 0; i < n; ++i) {
    const int fd = connectTo(port);
    if (fd < 0) break;
    const std::string start = "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  connected = static_cast<int>(slow.size());
  std::atomic<bool> done{false};
  std::thread dripper([&] {
    while (!done) {
      for (int fd : slow) ::send(fd, "x", 1, MSG_NOSIGNAL);
      const auto next = Clock::now() + kDripInterval;
      while (!done && Clock::now() < next)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::vector<double> ms;
  for (int i = 0; i < kFreshPings; ++i) {
    httplib::Client c("127.0.0.1", port);
    c.set_connection_timeout(5, 0);
    c.set_read_timeout(5, 0);
    const auto t0 = Clock::now();
    auto r = c.Get("/api/ping");
    ms.push_back(r && r->body == "pemberlox" ? msSince(t0) : 1e9);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  done = true;
  dripper.join();
  for (int fd : slow) ::close(fd);
  return spread(ms);
}

int run(int requests, int slowClients) {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
  const fs::path dir = fs::temp_directory_path() / ("api_bench-" + newID());
  fs::create_directories(dir);
  int failed = 0;
  {
    auto st = OpenStore(dir.string(), StoreEnv{&realFiles(), (dir / "secret.key").string()});
    check(bool(st), "open", st ? "" : st.error().text());
    {
      StoreTesting inside(**st);
      for (int i = 0; i < kStoreLeads; ++i) {
        Lead l;
        l.id = newID();
        l.name = "Island Plumbing " + std::to_string(i);
        l.website = "https://island" + std::to_string(i) + ".example.com/";
        check(inside.add(l), "add");
      }
    }
    App app(**st, kToken, dir.string());
    auto server = Server::listen(0);
    check(bool(server), "listen", server ? "" : server.error().text());
    const int port = (*server)->port();
    app.port = port;
    std::thread serving([&] { (void)(*server)->serve(app); });

    const Spread ping = keptAlive(port, "/api/ping", requests);
    const Spread leads = keptAlive(port, "/api/leads", requests);
    std::printf("kept-alive GET /api/ping   (%d): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                requests, ping.median, ping.p99, ping.max);
    std::printf(
        "kept-alive GET /api/leads  (%d, %d leads): median %.3f ms, p99 %.3f ms, max %.3f ms\n",
        requests, kStoreLeads, leads.median, leads.p99, leads.max);

    int connected = 0;
    const Spread fresh = pingsAmongSlowClients(port, slowClients, connected);
    const double goalMs = std::chrono::duration<double, std::milli>(kFreshPingGoal).count();
    std::printf(
        "fresh ping with %d slow clients connected (%d pings): median %.3f ms, max %.3f ms%s\n",
        connected, kFreshPings, fresh.median, fresh.max,
        fresh.max < goalMs ? "" : "  ** over the 1 s goal **");
    if (fresh.max >= goalMs || connected < slowClients) failed = 1;

    (*server)->close();
    serving.join();
  }
  fs::remove_all(dir);
  return failed;
}

}  // namespace
}  // namespace pemberlox

int main(int argc, char** argv) {
  int requests = pemberlox::kDefaultRequests;
  int slow = pemberlox::kDefaultSlowClients;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--requests") == 0) requests = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--slow") == 0) slow = std::atoi(argv[i + 1]);
  }
  return pemberlox::run(requests, slow);
}
