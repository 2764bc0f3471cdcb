// Speed of the lead endpoints on a heavy user's store (100,000 leads): the
// whole list as GET /api/leads answers it, one PATCH (which rewrites the whole
// file, so its floor is one save of the same store), and the duplicate test
// of one new result against the key index, at several store sizes to show
// that it does not grow with them. Run without arguments; it works in a fresh
// temporary folder and removes it at the end.
//
//   leads_bench [--leads N] [--runs N] [--keep]
//
// The memory figures come from a fresh process that opens the saved file, as
// the program does: resident after opening, the peak while answering the
// list and resident after it, and resident after each of three PATCHes.
//
// Goals: GET /api/leads under 150 ms; a PATCH within 1.1x one save of the
// same store, and under 40 ms at 10,000 leads; a peak of at most 2.5x the
// file, at most 2x the file resident, no growth from one PATCH to the next;
// the duplicate test in microseconds, independent of the number of leads.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "api/app.h"
#include "api/server.h"
#include "app/heap.h"
#include "base/ids.h"
#include "fresh_process.h"
#include "proc_memory.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultLeads = 100'000;
constexpr int kDefaultRuns = 7;
constexpr int kDedupeProbes = 20'000;
constexpr int kDedupeSizes[] = {1'000, 10'000, 100'000};
constexpr double kPatchGoalFactor = 1.1;
constexpr int kSmallStoreLeads = 10'000;
constexpr int kMemoryPatches = 3;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void check(bool ok, const char* what, const std::string& detail = "") {
  if (ok) return;
  std::fprintf(stderr, "%s failed %s\n", what, detail.c_str());
  std::exit(1);
}

// Leads shaped like those the two directories give after enrichment: every
// kind of duplicate key, a few e-mails and social links, notes on some.
class LeadMaker {
 public:
  explicit LeadMaker(uint64_t seed) : rng_(seed) {}

  Lead make(int i) {
    static const char* kTrade[] = {"Plumbing",    "Cleaning",     "Roofing",     "Electric",
                                   "Landscaping", "Pest Control", "Auto Repair", "Dental",
                                   "Bakery",      "Fitness"};
    static const char* kCity[] = {"Honolulu", "Kailua", "Kaneohe", "Pearl City", "Aiea",
                                  "Waipahu",  "Hilo",   "Kahului", "Lihue",      "Kapolei"};
    static const char* kStatus[] = {"New", "New", "Contacted", "Replied", "Trial", "Customer"};
    Lead l;
    l.id = newID();
    const std::string n = std::to_string(i);
    l.name = "Island " + std::string(pick(kTrade)) + " " + n + " LLC";
    l.category = pick(kTrade);
    const std::string city = pick(kCity);
    l.address = std::to_string(num(1, 9999)) + " Kapiolani Blvd Unit " + n + ", " + city +
                ", HI 96" + std::to_string(num(701, 898));
    l.phone = "(808) " + std::to_string(200 + i / 10'000) + "-" + pad(i % 10'000);
    const std::string host = "island" + n + ".example.com";
    l.website = "https://www." + host + "/";
    for (int e = num(0, 3); e > 0; --e) l.emails.push_back("info" + std::to_string(e) + "@" + host);
    if (num(0, 1)) l.socials["facebook"] = "https://www.facebook.com/island" + n;
    if (num(0, 1)) l.socials["instagram"] = "https://www.instagram.com/island" + n;
    l.rating = num(30, 50) / 10.0;
    l.reviews = num(0, 2400);
    l.source = i % 4 ? "google" : "osm";
    if (i % 4) {
      l.placeId = "ChIJ" + n + "xYz0123456789abcdef";
      l.cid = std::to_string(1'000'000'000'000ULL + i);
      l.mapsUrl =
          "https://www.google.com/maps/search/?api=1&query=Island&query_place_id=" + l.placeId;
    } else {
      l.osmId = "node/" + std::to_string(100'000'000 + i);
      l.mapsUrl = "https://www.openstreetmap.org/" + l.osmId;
    }
    l.lat = 21.3 + num(0, 999'999) / 1e7;
    l.lng = -157.85 + num(0, 999'999) / 1e7;
    l.query = std::string(pick(kTrade)) + " in " + city;
    l.foundAt =
        Timestamp::fromUnix(1'760'000'000 + num(0, 30'000'000), num(0, 999'999'999), -10 * 3600);
    l.updatedAt = l.foundAt;
    l.status = pick(kStatus);
    if (num(0, 2) == 0) l.notes = "Called, left a voicemail; the owner prefers e-mail & mornings.";
    l.enriched = true;
    if (num(0, 9) < 4) {
      l.contactName = "Maria Lopez";
      l.contactTitle = "Owner";
      l.contactSource = l.website + "about";
      l.contactConfidence = "high";
    }
    return l;
  }

 private:
  template <size_t N>
  const char* pick(const char* (&a)[N]) {
    return a[rng_() % N];
  }
  int num(int lo, int hi) { return lo + static_cast<int>(rng_() % (hi - lo + 1)); }
  static std::string pad(int v) {
    std::string s = std::to_string(v);
    return std::string(4 - s.size(), '0') + s;
  }
  std::mt19937_64 rng_;
};

std::unique_ptr<Store> openFilled(const std::string& dir, int leads) {
  auto st = OpenStore(dir, StoreEnv{&realFiles(), dir + "/secret.key"});
  check(bool(st), "open", st ? "" : st.error().text());
  LeadMaker maker(20260101);
  StoreTesting t(**st);
  for (int i = 0; i < leads; ++i) {
    Lead l = maker.make(i);
    check(t.add(l), "add");
  }
  return std::move(*st);
}

// Time per isKnownLocked of a result that is new (all its keys missed), in µs.
double dedupeMicros(int leads) {
  const std::string dir =
      (fs::temp_directory_path() / ("pemberlox-dedupe-" + std::to_string(leads))).string();
  fs::remove_all(dir);
  auto st = openFilled(dir, leads);
  LeadMaker maker(7);
  std::vector<Lead> probes;
  for (int i = 0; i < 1000; ++i) {
    Lead l = maker.make(kDefaultLeads * 10 + i);  // numbers no stored lead has
    l.phone = "(907) 555-" + std::to_string(1000 + i);
    probes.push_back(std::move(l));
  }
  StoreTesting t(*st);
  int known = 0;
  const auto t0 = Clock::now();
  for (int i = 0; i < kDedupeProbes; ++i) known += t.isKnown(probes[i % probes.size()]);
  const double us = msSince(t0) * 1e3 / kDedupeProbes;
  check(known == 0, "dedupe probes");
  fs::remove_all(dir);
  return us;
}

// A server on a free port, serving `app` on a thread of its own until stop().
class Serving {
 public:
  explicit Serving(App& app) {
    auto server = Server::listen(0);
    check(bool(server), "listen");
    server_ = std::move(*server);
    thread_ = std::thread([this, &app] { (void)server_->serve(app); });
  }
  ~Serving() { stop(); }
  void stop() {
    if (!thread_.joinable()) return;
    server_->close();
    thread_.join();
  }
  std::unique_ptr<httplib::Client> client() {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    c->set_read_timeout(60, 0);
    c->set_default_headers({{"X-Token", kToken}});
    return c;
  }

 private:
  std::unique_ptr<Server> server_;
  std::thread thread_;
};

std::string patchBody(int i) {
  return R"({"status":"Contacted","notes":"bench )" + std::to_string(i) + "\"}";
}

// In a fresh process: opens the store in `dir`, answers the list once (the
// client throws the body away, so that only the server's memory counts) and
// makes a few PATCHes; prints the memory figures in MB on one line.
int memoryOnce(const std::string& dir) {
  auto st = OpenStore(dir, StoreEnv{&realFiles(), dir + "/secret.key"});
  if (!st) return 1;
  Store& store = **st;
  const MemoryFigures opened = readMemoryFigures();
  std::vector<std::string> ids;
  {
    StoreTesting t(store);
    for (size_t i = 0; i < kMemoryPatches; ++i) ids.push_back(t.data().leads->at(i).id);
  }
  App app(store, kToken, dir);
  Serving serving(app);
  auto c = serving.client();
  resetPeak();
  size_t got = 0;
  auto r = c->Get("/api/leads", [&](const char*, size_t n) {
    got += n;
    return true;
  });
  if (!r || r->status != 200 || got == 0) return 1;
  const MemoryFigures answered = readMemoryFigures();
  std::printf("%.1f %.1f %.1f", opened.nowMB, answered.peakMB, answered.nowMB);
  for (int i = 0; i < kMemoryPatches; ++i) {
    r = c->Patch("/api/leads/" + ids[i], patchBody(i), "application/json");
    if (!r || r->status != 200) return 1;
    std::printf(" %.1f", readMemoryFigures().nowMB);
  }
  std::printf("\n");
  std::fflush(stdout);
  std::_Exit(0);
}

// Median ms of a PATCH on a store of `leads` leads.
double smallStorePatchMs(int leads, int runs) {
  std::string dir = (fs::temp_directory_path() / "pemberlox-leads-small-XXXXXX").string();
  check(mkdtemp(dir.data()) != nullptr, "mkdtemp");
  std::vector<double> patch;
  {
    auto store = openFilled(dir, leads);
    check(bool(store->Save()), "first save");
    std::vector<std::string> ids;
    {
      StoreTesting t(*store);
      for (int i = 0; i < runs; ++i) ids.push_back(t.data().leads->at(i * (leads / runs)).id);
    }
    App app(*store, kToken, dir);
    Serving serving(app);
    auto c = serving.client();
    for (int i = 0; i < runs; ++i) {
      const auto t0 = Clock::now();
      auto r = c->Patch("/api/leads/" + ids[i], patchBody(i), "application/json");
      patch.push_back(msSince(t0));
      check(r && r->status == 200, "PATCH", r ? r->body : "");
    }
  }
  fs::remove_all(dir);
  return median(patch);
}

int run(int leads, int runs, bool keep) {
  std::string dir = (fs::temp_directory_path() / "pemberlox-leads-bench-XXXXXX").string();
  check(mkdtemp(dir.data()) != nullptr, "mkdtemp");
  auto store = openFilled(dir, leads);
  check(bool(store->Save()), "first save");
  const double fileMB = fs::file_size(dir + "/leads.json") / 1e6;
  std::vector<std::string> ids;
  {
    StoreTesting t(*store);
    for (size_t i = 0; i < 50; ++i) ids.push_back(t.data().leads->at(i * (leads / 50)).id);
  }

  App app(*store, kToken, dir);
  auto serving = std::make_unique<Serving>(app);
  auto client = serving->client();
  httplib::Client& c = *client;

  std::vector<double> get, getKept, save, patch;
  size_t answerBytes = 0;
  for (int i = 0; i < runs; ++i) {
    // The answer as it arrives, counted and its last bytes kept: the
    // program's time to answer and the transfer, without the client's own
    // handling of the body.
    auto t0 = Clock::now();
    size_t arrived = 0;
    std::string last;
    auto streamed = c.Get("/api/leads", [&](const char* data, size_t n) {
      arrived += n;
      last.assign(data + n - std::min<size_t>(n, 2), std::min<size_t>(n, 2));
      return true;
    });
    get.push_back(msSince(t0));
    check(streamed && streamed->status == 200 && last == "]\n", "GET /api/leads, streamed");

    // The same answer kept whole by the client, as the benchmark took it before.
    t0 = Clock::now();
    auto r = c.Get("/api/leads");
    getKept.push_back(msSince(t0));
    check(r && r->status == 200, "GET /api/leads");
    check(r->body.size() == arrived, "GET /api/leads: both answers the same length");
    answerBytes = r->body.size();

    // A save and a PATCH in turns, so that both see the same disk.
    t0 = Clock::now();
    check(bool(store->Save()), "save");
    save.push_back(msSince(t0));

    t0 = Clock::now();
    r = c.Patch("/api/leads/" + ids[i % ids.size()], patchBody(i), "application/json");
    patch.push_back(msSince(t0));
    check(r && r->status == 200, "PATCH", r ? r->body : "");
  }
  serving.reset();
  const std::vector<double> memory = numbersFromFreshProcess("--memory", dir);

  const double g = median(get), s = median(save), p = median(patch);
  std::printf("leads_bench: %d leads, data file %.1f MB, %d runs (medians)\n", leads, fileMB, runs);
  std::printf("%-44s %10.1f ms, %.1f MB answered\n", "GET /api/leads", g, answerBytes / 1e6);
  std::printf("%-44s %10.1f ms\n", "  the same, the client keeping the body whole",
              median(getKept));
  std::printf("%-44s %10.1f ms\n", "Save (floor of a PATCH)", s);
  std::printf("%-44s %10.1f ms\n", "PATCH /api/leads/{id}", p);
  std::printf("PATCH / save = %.2f, goal <= %.1f: %s\n", p / s, kPatchGoalFactor,
              p / s <= kPatchGoalFactor ? "met" : "NOT met");
  if (memory.size() == 3 + kMemoryPatches) {
    std::printf("memory of a fresh process (MB), file %.1f MB:\n", fileMB);
    std::printf("  %-42s %8.1f (%.2f x the file)\n", "resident after opening", memory[0],
                memory[0] / fileMB);
    std::printf("  %-42s %8.1f (%.2f x the file)\n", "peak while answering GET /api/leads",
                memory[1], memory[1] / fileMB);
    std::printf("  %-42s %8.1f\n", "resident after the answer", memory[2]);
    for (int i = 0; i < kMemoryPatches; ++i)
      std::printf("  resident after PATCH %d %29.1f\n", i + 1, memory[3 + i]);
  } else {
    std::printf("memory figures: the fresh process failed\n");
  }
  const double small = smallStorePatchMs(std::min(leads, kSmallStoreLeads), runs);
  std::printf("%-44s %10.1f ms (goal < 40 ms)\n", "PATCH /api/leads/{id}, 10,000 leads", small);
  store.reset();
  if (keep) {
    std::printf("data folder kept: %s\n", dir.c_str());
  } else {
    fs::remove_all(dir);
  }

  for (int n : kDedupeSizes) {
    if (n > leads) break;
    std::printf("duplicate test of one new result, %6d leads: %6.2f us\n", n, dedupeMicros(n));
  }
  return 0;
}

}  // namespace
}  // namespace pemberlox

int main(int argc, char** argv) {
  pemberlox::shareOneHeap();  // the heap the program runs with
  int leads = pemberlox::kDefaultLeads, runs = pemberlox::kDefaultRuns;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--memory" && i + 1 < argc) return pemberlox::memoryOnce(argv[i + 1]);
    if (a == "--keep") {
      keep = true;
      continue;
    }
    if (a == "--leads" && i + 1 < argc) {
      leads = std::atoi(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: leads_bench [--leads N] [--runs N] [--keep]\n");
      return 2;
    }
  }
  return pemberlox::run(leads, runs, keep);
}
