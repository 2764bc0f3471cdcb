// Speed of the CSV exchange: writing the lead file for 100,000 leads, reading
// it back into leads, and the store's import of those rows, both into a list
// that already holds every one of them (the duplicate test alone, one per
// row) and into an empty list (every lead added, one save). Run without
// arguments; it works in a fresh temporary folder and removes it at the end.
//
//   csv_bench [--leads N] [--runs N]
//
// Goals: export and import at 100 MB/s or better, an import of 100,000 rows
// in under 2 s.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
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
  std::vector<double> exportMs, readMs;
  for (int r = 0; r < runs; ++r) {
    text.clear();
    const auto t0 = Clock::now();
    appendLeadFile(text, leads, {});
    exportMs.push_back(msSince(t0));
  }
  std::vector<Lead> read;
  for (int r = 0; r < runs; ++r) {
    const auto t0 = Clock::now();
    auto got = leadsFromCSV(text);
    readMs.push_back(msSince(t0));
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
  auto t0 = Clock::now();
  const ImportResult added = store.Import(std::move(first));
  const double addMs = msSince(t0);
  t0 = Clock::now();
  const ImportResult again = store.Import(std::move(second));
  const double againMs = msSince(t0);
  fs::remove_all(dir);
  if (added.added != count || again.skipped != count) {
    std::fprintf(stderr, "unexpected import counts\n");
    return 1;
  }

  const double ex = median(exportMs), rd = median(readMs);
  std::printf("leads: %d, lead file: %.1f MB\n", count, text.size() / 1e6);
  std::printf("export (rows to CSV text):    %8.1f ms  %7.1f MB/s  (goal %.0f MB/s)\n", ex,
              mbps(text.size(), ex), kGoalMBps);
  std::printf("import (CSV text to leads):   %8.1f ms  %7.1f MB/s  (goal %.0f MB/s)\n", rd,
              mbps(text.size(), rd), kGoalMBps);
  std::printf("store import, all new + save: %8.1f ms\n", addMs);
  std::printf("store import, all known:      %8.1f ms  %7.2f us per row's duplicate test + save\n",
              againMs, againMs * 1e3 / count);
  std::printf("whole import of %d rows (read + all new): %.1f ms  (goal under %.0f ms)\n", count,
              rd + addMs, kImportGoalMs);
  return 0;
}

}  // namespace
}  // namespace pemberlox

int main(int argc, char** argv) {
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
