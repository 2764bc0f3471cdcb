// Speed of the CSV exchange: writing the lead file for 100,000 leads, reading
// it back into leads, and the store's import of those rows, both into a list
// that already holds every one of them (the duplicate test alone, one per
// row) and into an empty list (every lead added, one save). Run without
// arguments; it works in a fresh temporary folder and removes it at the end.
//
//   csv_bench [--leads N] [--runs N]
//
// Goals: export and import at 100 MB/s or better, an import of 100,000 rows
// in under 2 s. Each phase shows its wall time and the process's CPU time:
// on a machine shared with other work the CPU time is the fairer figure.

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/heap.h"
#include "base/ids.h"
#include "outreach/export_leads.h"
#include "outreach/import_csv.h"
#include "store/store.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultLeads = 100'000;
constexpr int kDefaultRuns = 5;
constexpr double kGoalMBps = 100;
constexpr double kImportGoalMs = 2000;

double cpuMs() {
  struct timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Wall and CPU time of one phase.
struct Took {
  double wall = 0, cpu = 0;
};

template <typename Fn>
Took measure(Fn fn) {
  const auto w0 = Clock::now();
  const double c0 = cpuMs();
  fn();
  return {std::chrono::duration<double, std::milli>(Clock::now() - w0).count(), cpuMs() - c0};
}

// The run with the median CPU time.
Took median(std::vector<Took> v) {
  std::sort(v.begin(), v.end(), [](const Took& a, const Took& b) { return a.cpu < b.cpu; });
  return v[v.size() / 2];
}

double mbps(size_t bytes, double ms) {
  return bytes / 1e6 / (ms / 1e3);
}

// A lead as searches and enrichment leave it, with text that needs quoting
// and guarding here and there.
Lead makeLead(std::mt19937& rng, int i) {
  static const char* kTrade[] = {"Plumbing", "Cleaning", "Roofing", "Electric", "Dental",
                                 "Bakery",   "Fitness",  "Auto",    "Pest",     "Garden"};
  static const char* kTown[] = {"Honolulu", "Kailua", "Hilo", "Lihue", "Kapolei", "Aiea"};
  static const char* kNote[] = {"",
                                "",
                                "call back Monday",
                                "-left voicemail",
                                "asked for \"pricing\", send quote",
                                "owner prefers email\nmornings"};
  auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  Lead l;
  l.id = newID();
  l.name = std::string(pick(kTrade)) + " Co " + std::to_string(i);
  l.category = pick(kTrade);
  l.address = std::to_string(rng() % 9999 + 1) + " King St, " + pick(kTown) + ", HI 968" +
              std::to_string(rng() % 90 + 10);
  l.phone = "(808) 5" + std::to_string(10 + i / 10000) + "-" + std::to_string(1000 + i % 10000);
  l.website = "https://www.shop" + std::to_string(i) + ".example/";
  for (int e = rng() % 4; e > 0; --e)
    l.emails.push_back("info" + std::to_string(e) + "@shop" + std::to_string(i) + ".example");
  if (rng() % 2) l.socials["facebook"] = "https://facebook.com/shop" + std::to_string(i);
  l.rating = (rng() % 21 + 30) / 10.0;
  l.reviews = rng() % 2000;
  l.source = rng() % 3 ? "google" : "osm";
  l.query = "trades in honolulu";
  l.foundAt = Timestamp::fromUnix(1'700'000'000 + i, 0, -36000);
  l.status = "New";
  l.notes = pick(kNote);
  l.mapsUrl = "https://www.google.com/maps/search/?api=1&query=shop" + std::to_string(i);
  if (rng() % 3 == 0) {
    l.contactName = "Kai Nakamura";
    l.contactTitle = rng() % 2 ? "Owner" : "";
    l.contactSource = "https://www.shop" + std::to_string(i) + ".example/about";
  }
  return l;
}

int run(int count, int runs) {
  std::mt19937 rng(42);
  std::vector<Lead> leads;
  leads.reserve(count);
  for (int i = 0; i < count; ++i) leads.push_back(makeLead(rng, i));

  std::string text;
  std::vector<Took> exports, reads;
  for (int r = 0; r < runs; ++r) {
    text.clear();
    exports.push_back(measure([&] { appendLeadFile(text, leads, {}); }));
  }
  std::vector<Lead> read;
  for (int r = 0; r < runs; ++r) {
    Result<std::vector<Lead>> got = fail("not read");
    reads.push_back(measure([&] { got = leadsFromCSV(text); }));
    if (!got || got->size() != leads.size()) {
      std::fprintf(stderr, "the lead file did not read back\n");
      return 1;
    }
    read = std::move(*got);
  }

  std::string tmpl = (fs::temp_directory_path() / "pemberlox-csv-bench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 1;
  const fs::path dir = tmpl;
  auto st = OpenStore((dir / "data").string(), StoreEnv{&realFiles(), (dir / "key").string()});
  if (!st) return 1;
  Store& store = **st;
  std::vector<Lead> first = read, second = read;  // copied before the clocks run
  ImportResult added, again;
  const Took addTook = measure([&] { added = store.Import(std::move(first)); });
  const Took againTook = measure([&] { again = store.Import(std::move(second)); });
  fs::remove_all(dir);
  if (added.added != count || again.skipped != count) {
    std::fprintf(stderr, "unexpected import counts\n");
    return 1;
  }

  const Took ex = median(exports), rd = median(reads);
  std::printf("leads: %d, lead file: %.1f MB; times are wall / CPU\n", count, text.size() / 1e6);
  std::printf("export (leads to CSV text):   %8.1f / %8.1f ms  %7.1f MB/s of CPU  (goal %.0f)\n",
              ex.wall, ex.cpu, mbps(text.size(), ex.cpu), kGoalMBps);
  std::printf("import (CSV text to leads):   %8.1f / %8.1f ms  %7.1f MB/s of CPU  (goal %.0f)\n",
              rd.wall, rd.cpu, mbps(text.size(), rd.cpu), kGoalMBps);
  std::printf("store import, all new + save: %8.1f / %8.1f ms\n", addTook.wall, addTook.cpu);
  std::printf(
      "store import, all known:      %8.1f / %8.1f ms  %.2f us of CPU per row's "
      "duplicate test (save included)\n",
      againTook.wall, againTook.cpu, againTook.cpu * 1e3 / count);
  std::printf("whole import of %d rows (read + all new): %.1f / %.1f ms  (goal under %.0f)\n",
              count, rd.wall + addTook.wall, rd.cpu + addTook.cpu, kImportGoalMs);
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
      std::fprintf(stderr, "usage: csv_bench [--leads N] [--runs N]\n");
      return 2;
    }
  }
  return pemberlox::run(leads, std::max(runs, 1));
}
