// Speed of the lead endpoints on a heavy user's store (100,000 leads): the
// whole list as GET /api/leads answers it, one PATCH (which rewrites the whole
// file, so its floor is one save of the same store), and the duplicate test
// of one new result against the key index, at several store sizes to show
// that it does not grow with them. Run without arguments; it works in a fresh
// temporary folder and removes it at the end.
//
//   leads_bench [--leads N] [--runs N]
//
// Goals: a PATCH within 1.1x one save of the same store; the duplicate test
// in microseconds, independent of the number of leads.

#include <stdlib.h>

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

int run(int leads, int runs) {
  std::string dir = (fs::temp_directory_path() / "pemberlox-leads-bench-XXXXXX").string();
  check(mkdtemp(dir.data()) != nullptr, "mkdtemp");
  auto store = openFilled(dir, leads);
  check(bool(store->Save()), "first save");
  const double fileMB = fs::file_size(dir + "/leads.json") / 1e6;
  std::vector<std::string> ids;
  {
    StoreTesting t(*store);
    for (size_t i = 0; i < 50; ++i)
      ids.push_back(t.data().leads->at(i * (leads / 50)).id);
  }

  App app(*store, kToken, dir);
  auto server = Server::listen(0);
  check(bool(server), "listen");
  std::thread serving([&] { (void)(*server)->serve(app); });
  httplib::Client c("127.0.0.1", (*server)->port());
  c.set_read_timeout(60, 0);
  c.set_default_headers({{"X-Token", kToken}});

  std::vector<double> get, save, patch;
  size_t answerBytes = 0;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    auto r = c.Get("/api/leads");
    get.push_back(msSince(t0));
    check(r && r->status == 200, "GET /api/leads");
    answerBytes = r->body.size();

    // A save and a PATCH in turns, so that both see the same disk.
    t0 = Clock::now();
    check(bool(store->Save()), "save");
    save.push_back(msSince(t0));

    t0 = Clock::now();
    r = c.Patch("/api/leads/" + ids[i % ids.size()],
                R"({"status":"Contacted","notes":"bench )" + std::to_string(i) + "\"}",
                "application/json");
    patch.push_back(msSince(t0));
    check(r && r->status == 200, "PATCH", r ? r->body : "");
  }
  (*server)->close();
  serving.join();

  const double g = median(get), s = median(save), p = median(patch);
  std::printf("leads_bench: %d leads, data file %.1f MB, %d runs (medians)\n", leads, fileMB, runs);
  std::printf("%-44s %10.1f ms, %.1f MB answered\n", "GET /api/leads", g, answerBytes / 1e6);
  std::printf("%-44s %10.1f ms\n", "Save (floor of a PATCH)", s);
  std::printf("%-44s %10.1f ms\n", "PATCH /api/leads/{id}", p);
  std::printf("PATCH / save = %.2f, goal <= %.1f: %s\n", p / s, kPatchGoalFactor,
              p / s <= kPatchGoalFactor ? "met" : "NOT met");
  store.reset();
  fs::remove_all(dir);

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
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--leads" && i + 1 < argc) {
      leads = std::atoi(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: leads_bench [--leads N] [--runs N]\n");
      return 2;
    }
  }
  return pemberlox::run(leads, runs);
}
