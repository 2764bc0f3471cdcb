// Wall time of the enrichment pool: EnrichAll over 60 fake business sites that
// each answer every request after the same fixed delay, against the ideal of
// the pool's six workers always busy (ten waves of six sites, each site
// costing its requests one after another). Sites are served by one local
// server under 60 host names; the run only counts when every lead ended
// enriched with its site's address, every site was asked exactly for its
// home and "/about" pages, and progress went 1, 2, ... 60 of 60.
//
// Run without arguments (Google Benchmark's flags apply); it works in fresh
// temporary folders and removes them. Exits with 1 when a check failed.
//
// Goal: wall time within 1.1x the ideal.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/context.h"
#include "enrich/address_guard.h"
#include "enrich/enrich_all.h"
#include "enrich/page_client.h"
#include "enrich/safe_dial.h"
#include "enrich/site_server_testing.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSites = 60;
// Home page and the "/about" fallback: the home page carries an e-mail
// address and links nowhere, so no contact page is asked for.
constexpr int kRequestsPerSite = 2;
constexpr int kWaves = (kSites + kEnrichWorkers - 1) / kEnrichWorkers;
constexpr int kDefaultDelayMs = 100;
constexpr double kGoalFactor = 1.1;
constexpr const char* kSiteDomain = ".pool.test";
constexpr const char* kHomePath = "/";
constexpr const char* kAboutPath = "/about";
// More threads than the requests of a whole run: however the client reuses
// or keeps its connections, a request never waits for a free server thread.
constexpr int kServerThreads = kSites * kRequestsPerSite + 8;
// Idle kept-alive connections each hold a server thread; a short timeout lets
// them go soon after the run, so stopping the server is quick too.
constexpr time_t kKeepAliveSeconds = 1;

// Set when any run broke one of its checks; main then exits with an error.
std::atomic<bool> anyRunFailed{false};

double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v.empty() ? 0 : v[v.size() / 2];
}

std::string siteHost(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "site-%02d", i);
  return buf + std::string(kSiteDomain);
}

std::string siteEmail(int i) {
  return "office@" + siteHost(i);
}

// Every site name resolves to the local server; anything else is unknown.
Resolver sitesResolver() {
  return [](const Context&, const std::string& host) -> Result<std::vector<IpAddress>> {
    if (host.ends_with(kSiteDomain)) return std::vector<IpAddress>{IpAddress::v4(127, 0, 0, 1)};
    return fail("lookup " + host + ": no such host");
  };
}

// One server for all sites, told apart by the Host header. Each answer is
// held back by `delay`, as a slow site would; every request is recorded.
class SiteServer {
 public:
  explicit SiteServer(std::chrono::milliseconds delay) : delay_(delay) {
    svr_.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    svr_.set_keep_alive_timeout(kKeepAliveSeconds);
    // Without it, an answer written in two pieces (head, then body) on a
    // reused connection waits for the client's delayed acknowledgement, about
    // 40 ms per request that real web servers do not add.
    svr_.set_tcp_nodelay(true);
    svr_.Get(kHomePath, [this](const httplib::Request& req, httplib::Response& res) {
      const std::string host = record(req);
      std::this_thread::sleep_for(delay_);
      res.set_content("<!DOCTYPE html><html><head><title>" + host +
                          "</title></head><body><h1>Plumbing and heating</h1>"
                          "<p>Family run since 1998. Write to us: " +
                          siteEmail(indexOf(host)) + "</p></body></html>",
                      "text/html; charset=utf-8");
    });
    svr_.Get(kAboutPath, [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      std::this_thread::sleep_for(delay_);
      res.set_content(
          "<!DOCTYPE html><html><body><h1>About us</h1>"
          "<p>We have served the island's homes for over twenty years.</p></body></html>",
          "text/html; charset=utf-8");
    });
    // Anything else (a contact page, a second about page) is recorded too, so
    // that a visit asking for more than its two pages fails the run.
    svr_.set_error_handler([this](const httplib::Request& req, httplib::Response&) {
      if (req.path != kHomePath && req.path != kAboutPath) record(req);
    });
    serving_ = std::make_unique<ServingThread>(svr_);
  }
  ~SiteServer() { serving_.reset(); }
  SiteServer(const SiteServer&) = delete;
  SiteServer& operator=(const SiteServer&) = delete;

  std::string siteUrl(int i) const {
    return "http://" + siteHost(i) + ":" + std::to_string(serving_->port()) + "/";
  }
  bool listening() const { return serving_->listening(); }

  // Requests since the last call, as "host path" -> count.
  std::map<std::string, int> takeRequests() {
    std::lock_guard lock(mu_);
    return std::exchange(requests_, {});
  }

 private:
  // The site's host name without the port.
  std::string record(const httplib::Request& req) {
    std::string host = req.get_header_value("Host");
    if (auto colon = host.rfind(':'); colon != std::string::npos) host.resize(colon);
    std::lock_guard lock(mu_);
    ++requests_[host + " " + req.path];
    return host;
  }
  static int indexOf(const std::string& host) {
    for (int i = 0; i < kSites; ++i)
      if (host == siteHost(i)) return i;
    return -1;
  }

  httplib::Server svr_;
  std::chrono::milliseconds delay_;
  std::unique_ptr<ServingThread> serving_;
  std::mutex mu_;
  std::map<std::string, int> requests_;  // guarded by mu_
};

// A fresh store in a temporary folder holding one unenriched lead per site.
struct BenchStore {
  std::string dir;
  std::unique_ptr<Store> store;
  std::vector<Lead> leads;

  ~BenchStore() {
    store.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
};

// Empty text when the store is ready, else what went wrong.
std::string makeStore(const SiteServer& server, BenchStore& out) {
  out.dir = (fs::temp_directory_path() / "pemberlox-pool-bench-XXXXXX").string();
  if (mkdtemp(out.dir.data()) == nullptr) {
    out.dir.clear();
    return "mkdtemp failed";
  }
  auto st = OpenStore(out.dir, StoreEnv{&realFiles(), out.dir + "/secret.key"});
  if (!st) return "open store: " + st.error().text();
  out.store = std::move(*st);
  StoreTesting inside(*out.store);
  for (int i = 0; i < kSites; ++i) {
    Lead l;
    l.name = "Island Plumbing " + std::to_string(i);
    l.category = "Plumber";
    l.phone = "(808) 555-" + std::to_string(1000 + i);
    l.website = server.siteUrl(i);
    l.source = "google";
    l.query = "plumbers in Honolulu";
    if (!inside.add(l)) return "lead " + std::to_string(i) + " taken as a duplicate";
    out.leads.push_back(l);
  }
  return {};
}

// Progress as the pool reports it. The pool reports one site at a time, so
// the calls must come as 1, 2, ... kSites, each out of kSites.
class ProgressLog {
 public:
  void operator()(int64_t done, int64_t total) {
    std::lock_guard lock(mu_);
    if (fault_.empty() && (done != last_ + 1 || total != kSites))
      fault_ = "progress (" + std::to_string(done) + ", " + std::to_string(total) + ") after " +
               std::to_string(last_);
    last_ = done;
    lastTotal_ = total;
    lastAt_ = Clock::now();
  }
  // When the last report came.
  Clock::time_point lastAt() {
    std::lock_guard lock(mu_);
    return lastAt_;
  }
  std::string verdict() {
    std::lock_guard lock(mu_);
    if (!fault_.empty()) return fault_;
    if (last_ != kSites || lastTotal_ != kSites)
      return "progress ended at (" + std::to_string(last_) + ", " + std::to_string(lastTotal_) +
             ")";
    return {};
  }

 private:
  std::mutex mu_;
  int64_t last_ = 0;          // guarded by mu_
  int64_t lastTotal_ = 0;     // guarded by mu_
  std::string fault_;         // guarded by mu_
  Clock::time_point lastAt_;  // guarded by mu_
};

// Empty text when every lead is enriched with its own site's address and every
// site was asked for exactly its home and about pages once each.
std::string checkRun(BenchStore& bs, const std::map<std::string, int>& requests) {
  for (int i = 0; i < kSites; ++i) {
    auto lead = bs.store->GetLead(bs.leads[i].id);
    if (!lead) return "lead " + std::to_string(i) + " is gone";
    if (!lead->enriched) return "lead " + std::to_string(i) + " was not enriched";
    if (std::ranges::find(lead->emails, siteEmail(i)) == lead->emails.end())
      return "lead " + std::to_string(i) + " lacks " + siteEmail(i) + " (its pages were not read)";
  }
  int total = 0;
  for (const auto& [what, n] : requests) total += n;
  for (int i = 0; i < kSites; ++i) {
    for (const char* path : {kHomePath, kAboutPath}) {
      const std::string key = siteHost(i) + " " + path;
      auto it = requests.find(key);
      if (it == requests.end() || it->second != 1)
        return key + " asked " + std::to_string(it == requests.end() ? 0 : it->second) +
               " times, not once";
    }
  }
  if (total != kSites * kRequestsPerSite)
    return std::to_string(total) + " requests, not " + std::to_string(kSites * kRequestsPerSite);
  // EnrichAll saves once at its end: the file must be there now.
  if (!fs::exists(bs.store->path())) return "the store was not saved";
  return {};
}

void BM_EnrichPool(benchmark::State& state) {
  const auto delay = std::chrono::milliseconds(state.range(0));
  const double idealMs = static_cast<double>(kWaves * kRequestsPerSite * delay.count());
  SiteServer server(delay);
  if (!server.listening()) {
    anyRunFailed = true;
    state.SkipWithError("the site server could not listen");
    return;
  }
  // Made after the server, so it is destroyed first and its kept-alive
  // connections close before the server stops.
  PageClient client(allowOwnServer(), sitesResolver());

  std::vector<double> wallMs, tailMs;
  for (auto _ : state) {
    BenchStore bs;
    if (std::string err = makeStore(server, bs); !err.empty()) {
      anyRunFailed = true;
      state.SkipWithError(err.c_str());
      break;
    }
    ProgressLog progress;
    const ProgressFn report = [&progress](int64_t done, int64_t total) { progress(done, total); };

    const auto t0 = Clock::now();
    EnrichAll(Context::background(), *bs.store, bs.leads, report, client);
    const auto t1 = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    state.SetIterationTime(ms / 1e3);

    std::string err = progress.verdict();
    if (err.empty()) err = checkRun(bs, server.takeRequests());
    if (!err.empty()) {
      anyRunFailed = true;
      state.SkipWithError(err.c_str());
      break;
    }
    wallMs.push_back(ms);
    tailMs.push_back(std::chrono::duration<double, std::milli>(t1 - progress.lastAt()).count());
  }
  if (wallMs.empty()) return;

  const double wall = median(wallMs), tail = median(tailMs);
  const double ratio = wall / idealMs;
  state.counters["wall_ms"] = wall;
  state.counters["ideal_ms"] = idealMs;
  state.counters["ratio"] = ratio;
  state.counters["tail_ms"] = tail;
  std::printf(
      "enrich_pool_bench: %d sites x %d requests x %lld ms, %d workers, %zu run(s), medians: "
      "wall %.1f ms (of which %.1f ms after the last site: joining and the save), "
      "ideal %.1f ms, ratio %.3f, goal <= %.1f: %s\n",
      kSites, kRequestsPerSite, static_cast<long long>(delay.count()), kEnrichWorkers,
      wallMs.size(), wall, tail, idealMs, ratio, kGoalFactor,
      ratio <= kGoalFactor ? "met" : "NOT met");
  std::fflush(stdout);
}
BENCHMARK(BM_EnrichPool)
    ->ArgName("delay_ms")
    ->Arg(kDefaultDelayMs)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pemberlox

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return pemberlox::anyRunFailed ? 1 : 0;
}
