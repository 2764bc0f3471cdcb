// Speed of the data file: opening and saving a heavy user's leads.json
// (100,000 leads, about 135 MiB), against the floor of merely reading and
// writing the same bytes. Run without arguments; it makes its data in a fresh
// temporary folder, measures opening in a fresh process of its own (as the
// program opens the store once at start), and removes the folder at the end.
//
//   store_bench [--leads N] [--runs N] [--keep]
//
// Goals: a whole save within 1.4x the write + flush + rename floor, opening at
// 250 MB/s or better in a fresh process, a peak while opening of at most 2.5x
// the file and at most 2x the file resident after it.

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/heap.h"
#include "base/files.h"
#include "base/ids.h"
#include "base/json_writer.h"
#include "fresh_process.h"
#include "proc_memory.h"
#include "store/records_json.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace pemberlox {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultLeads = 100'000;
constexpr int kDefaultRuns = 5;
constexpr int kSearches = 400;
constexpr double kOpenGoalMBps = 250;
constexpr double kSaveGoalFactor = 1.4;
constexpr const char* kHugePageTunable = "glibc.malloc.hugetlb=1";

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- A heavy user's data file -------------------------------------------------

class LeadMaker {
 public:
  explicit LeadMaker(uint64_t seed) : rng_(seed) {}

  Lead make(int i) {
    static const char* kFirst[] = {"Aloha",   "Pacific",   "Island",  "Kona",   "Diamond Head",
                                   "Golden",  "Blue Wave", "Rainbow", "Mauka",  "Makai",
                                   "Sunrise", "Trusty",    "Family",  "Bright", "Evergreen"};
    static const char* kTrade[] = {"Plumbing",    "Cleaning",     "Roofing",     "Electric",
                                   "Landscaping", "Pest Control", "Auto Repair", "Dental",
                                   "Bakery",      "Fitness"};
    static const char* kSuffix[] = {"LLC", "& Sons", "Co.",     "Services",  "Inc",
                                    "",    "Pros",   "& Drain", "Solutions", "Hawaii"};
    static const char* kCategory[] = {"Plumber",
                                      "House cleaning service",
                                      "Roofing contractor",
                                      "Electrician",
                                      "Landscaper",
                                      "Pest control service",
                                      "Auto repair shop",
                                      "Dentist",
                                      "Bakery",
                                      "Gym"};
    static const char* kStreet[] = {
        "Kapiolani Blvd", "Ala Moana Blvd",  "King St",        "Nimitz Hwy",   "Kalakaua Ave",
        "Waialae Ave",    "Dillingham Blvd", "Kamehameha Hwy", "Beretania St", "Keeaumoku St"};
    static const char* kCity[] = {"Honolulu", "Kailua", "Kaneohe", "Pearl City", "Aiea",
                                  "Waipahu",  "Hilo",   "Kahului", "Lihue",      "Kapolei"};
    static const char* kStatus[] = {"New",   "New",      "New",         "Contacted",     "Replied",
                                    "Trial", "Customer", "Demo booked", "Not interested"};
    static const char* kWords[] = {"called",   "left",  "a",    "voicemail",  "owner",
                                   "prefers",  "email", "busy", "season",     "follow",
                                   "up",       "next",  "week", "interested", "in",
                                   "pricing",  "for",   "two",  "locations",  "asked",
                                   "about",    "the",   "demo", "send",       "quote",
                                   "<urgent>", "&",     "café", "mornings",   "only"};
    static const char* kFirstName[] = {"Maria",  "Kai",     "Leilani", "John", "Akiko",
                                       "Robert", "Noelani", "David",   "Mei",  "Keoni"};
    static const char* kLastName[] = {"Lopez", "Nakamura", "Kealoha", "Smith", "Tanaka",
                                      "Silva", "Kahale",   "Chen",    "Park",  "Wong"};
    static const char* kTitle[] = {"Owner", "Founder", "General Manager", "", "President"};

    Lead l;
    l.id = newID();
    const std::string trade = pick(kTrade);
    l.name = std::string(pick(kFirst)) + " " + trade + " " + pick(kSuffix);
    if (l.name.back() == ' ') l.name.pop_back();
    l.category = pick(kCategory);
    const std::string city = pick(kCity);
    l.address = std::to_string(num(1, 9999)) + " " + pick(kStreet) + ", " + city + ", HI 96" +
                std::to_string(num(701, 898));
    l.phone = "(808) " + std::to_string(num(200, 999)) + "-" + pad(num(0, 9999), 4);
    std::string host;
    for (char c : l.name) {
      if (std::isalnum(static_cast<unsigned char>(c))) host += static_cast<char>(std::tolower(c));
    }
    host += std::to_string(i % 97) + ".com";
    if (num(0, 9) < 9) l.website = "https://www." + host + "/";
    for (int e = num(0, 3); e > 0; --e) {
      static const char* kLocal[] = {"info", "contact", "office", "hello", "sales"};
      l.emails.push_back(std::string(pick(kLocal)) + "@" + host);
    }
    static const char* kNetworks[] = {"facebook", "instagram", "linkedin", "yelp", "twitter"};
    for (int s = num(0, 3); s > 0; --s) {
      const std::string net = pick(kNetworks);
      l.socials[net] = "https://www." + net + ".com/" + host.substr(0, host.size() - 4);
    }
    l.rating = num(30, 50) / 10.0;
    l.reviews = num(0, 2400);
    const bool google = num(0, 3) != 0;
    l.source = google ? "google" : "osm";
    if (google) {
      l.placeId = "ChIJ" + randomText(23);
      l.cid = std::to_string(rng_() % 9'000'000'000'000'000'000ULL + 1'000'000'000'000'000'000ULL);
      l.mapsUrl = "https://www.google.com/maps/search/?api=1&query=" + urlWords(l.name) +
                  "&query_place_id=" + l.placeId;
    } else {
      l.osmId =
          "node/" + std::to_string(num(100'000'000, 999'999'999)) + std::to_string(num(10, 99));
      l.mapsUrl = "https://www.openstreetmap.org/" + l.osmId;
    }
    l.lat = 21.3 + num(0, 9'999'999) / 1e7 - 0.5;
    l.lng = -157.85 + num(0, 9'999'999) / 1e7 - 0.5;
    l.query = std::string(l.category) + "s in " + city;
    // Stamps with the local offset of the day they were taken (as the program writes them).
    const int64_t sec = 1'760'000'000 + num(0, 30'000'000);
    l.foundAt = Timestamp::fromUnix(sec, num(0, 999'999'999), -10 * 3600);
    l.updatedAt = Timestamp::fromUnix(sec + num(0, 5'000'000), num(0, 999'999'999),
                                      num(0, 1) ? -10 * 3600 : 5 * 3600 + 1800);
    l.status = pick(kStatus);
    for (int w = num(0, 2) != 0 ? num(15, 140) : 0; w > 0; --w) {
      if (!l.notes.empty()) l.notes += num(0, 15) == 0 ? "\n" : " ";
      l.notes += pick(kWords);
    }
    l.enriched = num(0, 9) != 0;
    if (num(0, 9) < 4) {
      l.contactName = std::string(pick(kFirstName)) + " " + pick(kLastName);
      l.contactTitle = pick(kTitle);
      l.contactSource = num(0, 4) == 0 ? "manual" : l.website + "about";
      l.contactConfidence = l.contactTitle.empty() ? "low" : "high";
    }
    return l;
  }

 private:
  template <size_t N>
  const char* pick(const char* (&a)[N]) {
    return a[rng_() % N];
  }
  int num(int lo, int hi) { return lo + static_cast<int>(rng_() % (hi - lo + 1)); }
  static std::string pad(int v, int width) {
    std::string s = std::to_string(v);
    return std::string(width > static_cast<int>(s.size()) ? width - s.size() : 0, '0') + s;
  }
  std::string randomText(int n) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    std::string s;
    for (int i = 0; i < n; ++i) s += kChars[rng_() % 64];
    return s;
  }
  static std::string urlWords(const std::string& s) {
    std::string out;
    for (char c : s) out += c == ' ' ? '+' : c;
    return out;
  }

  std::mt19937_64 rng_;
};

DataFile makeDocument(int leads) {
  LeadMaker maker(20261215);
  DataFile d;
  d.version = 1;
  auto& list = d.leads.emplace();
  list.reserve(leads);
  for (int i = 0; i < leads; ++i) list.push_back(maker.make(i));
  auto& blocked = d.blocked.emplace();
  for (int i = 0; i < leads / 50; ++i) blocked.push_back("tel:808555" + std::to_string(1000 + i));
  for (int i = 0; i < std::min(kSearches, leads); ++i) {
    SearchRecord r;
    r.query = list[i].query;
    r.source = list[i].source;
    r.key = r.source + "|" + r.query + " " + std::to_string(i);
    r.exhausted = i % 3 == 0;
    r.runs = 1 + i % 4;
    r.found = 20 * r.runs;
    r.skipped = i % 7;
    r.pagesUsed = r.runs * 2;
    r.firstRun = list[i].foundAt;
    r.lastRun = list[i].updatedAt;
    if (i % 10 == 0) r.pending = {maker.make(leads + i), maker.make(leads + i + 1)};
    d.searches[r.key] = std::move(r);
  }
  return d;
}

// ---- Timing the store's own file calls ----------------------------------------

// Passes every call to the real files and times it; a flushed write is
// split into the write and the flush that the real call does in one.
class TimingFiles : public Files {
 public:
  double writeMs = 0, flushMs = 0, renameMs = 0, dirFlushMs = 0;
  void reset() { writeMs = flushMs = renameMs = dirFlushMs = 0; }

  Result<std::string> readFile(const std::string& path) override {
    return realFiles().readFile(path);
  }
  Status writeFile(const std::string& path, std::string_view data, unsigned mode,
                   bool flush) override {
    auto t0 = Clock::now();
    Status s = realFiles().writeFile(path, data, mode, /*flush=*/false);
    writeMs += msSince(t0);
    if (!s || !flush) return s;
    return timedFlush(path);
  }
  // The save's own write and flush, timed together: the time includes
  // waiting for the encoder, which makes the pieces while they are written,
  // and the disk writes start while it runs, so the flush has less to wait for.
  Status writeFilePieces(const std::string& path, const NextPiece& next, unsigned mode,
                         bool flush) override {
    auto t0 = Clock::now();
    Status s = realFiles().writeFilePieces(path, next, mode, flush);
    writeMs += msSince(t0);
    return s;
  }
  // The flush a flushed write does, timed on its own.
  Status timedFlush(const std::string& path) {
    const auto t0 = Clock::now();
    Status s;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) s = fail(Error::fromErrno("fsync " + path, errno));
    if (fd >= 0) ::close(fd);
    flushMs += msSince(t0);
    return s;
  }
  Status rename(const std::string& from, const std::string& to) override {
    auto t0 = Clock::now();
    Status s = realFiles().rename(from, to);
    renameMs += msSince(t0);
    return s;
  }
  Status syncDir(const std::string& dir) override {
    auto t0 = Clock::now();
    Status s = realFiles().syncDir(dir);
    dirFlushMs += msSince(t0);
    return s;
  }
  Status makeDirs(const std::string& path, unsigned mode) override {
    return realFiles().makeDirs(path, mode);
  }
};

std::string loadAverage() {
  return realFiles().readFile("/proc/loadavg").value_or("?\n");
}

void check(const Status& s, const char* what) {
  if (!s) {
    std::fprintf(stderr, "%s: %s\n", what, s.error().text().c_str());
    std::exit(1);
  }
}

// CPU time of this process in ms. The machines are shared: with other work
// running, wall time can be twice the CPU time, which then tells more.
double cpuMs() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
  double wall = 0, cpu = 0;
};

Timing median(const std::vector<Timing>& v) {
  std::vector<double> w, c;
  for (const Timing& t : v) {
    w.push_back(t.wall);
    c.push_back(t.cpu);
  }
  return {median(w), median(c)};
}

// Memory of a fresh process that opens the store and then saves it once, in MB.
struct OpenMemory {
  double openPeak = -1, afterOpen = -1, savePeak = -1, afterSave = -1;
};

// Opens the store once, as a fresh program does, and prints wall and CPU ms,
// the peak and resident memory of the opening, then the same of one save.
int openOnce(const std::string& dir) {
  const double c0 = cpuMs();
  const auto t0 = Clock::now();
  auto st = OpenStore(dir, StoreEnv{&realFiles(), dir + "/secret.key"});
  const double wall = msSince(t0), cpu = cpuMs() - c0;
  if (!st) {
    std::fprintf(stderr, "open: %s\n", st.error().text().c_str());
    return 1;
  }
  const MemoryFigures opened = readMemoryFigures();
  resetPeak();
  if (!(*st)->Save()) return 1;
  const MemoryFigures saved = readMemoryFigures();
  std::printf("%.3f %.3f %.1f %.1f %.1f %.1f\n", wall, cpu, opened.peakMB, opened.nowMB,
              saved.peakMB, saved.nowMB);
  std::fflush(stdout);
  // Leave without tearing down the document: the program does not time its exit either.
  std::_Exit(0);
}

// Runs this program again with --open and reads the times it prints. With
// `hugePages`, the child's malloc asks for transparent huge pages (a glibc
// tunable): on virtual machines where each first touch of a 4 KiB page is
// costly, that is most of the difference in opening time.
Timing openInFreshProcess(const std::string& dir, bool hugePages, OpenMemory* memory = nullptr) {
  const std::vector<double> n = numbersFromFreshProcess("--open", dir, [hugePages] {
    if (hugePages) {
      setenv("GLIBC_TUNABLES", kHugePageTunable, 1);
    } else {
      unsetenv("GLIBC_TUNABLES");
    }
  });
  Timing t{-1, -1};
  OpenMemory m;
  if (n.size() == 6) {
    t = {n[0], n[1]};
    m = {n[2], n[3], n[4], n[5]};
  }
  if (memory) *memory = m;
  return t;
}

void row(const char* what, Timing t, double mb) {
  std::printf("%-42s %9.1f %9.1f", what, t.wall, t.cpu);
  if (mb > 0) std::printf(" %9.0f %9.0f", mb / (t.wall / 1e3), mb / (t.cpu / 1e3));
  std::printf("\n");
}

void row(const char* what, double wall) {
  std::printf("%-42s %9.1f\n", what, wall);
}

int run(int leads, int runs, bool keep) {
  std::string dir = (fs::temp_directory_path() / "pemberlox-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string file = dir + "/leads.json";

  // The file, written once by the store itself.
  std::string bytes;
  {
    auto st = OpenStore(dir, StoreEnv{&realFiles(), dir + "/secret.key"});
    check(st ? Status{} : fail(st.error()), "open empty");
    StoreTesting t(**st);
    DataFile& d = t.data();
    Settings settings = d.settings;  // with the defaults a new file gets
    d = makeDocument(leads);
    d.settings = settings;
    check(t.save(), "first save");
    bytes = realFiles().readFile(file).value_or("");
  }
  const double mb = bytes.size() / 1e6;
  const double mib = bytes.size() / (1024.0 * 1024.0);

  // Opening, each time in a fresh process; then once more here for the saves.
  std::vector<Timing> open, openHuge;
  std::vector<double> openPeak, afterOpen, savePeak, afterSave;
  for (int i = 0; i < runs; ++i) {
    OpenMemory m;
    open.push_back(openInFreshProcess(dir, false, &m));
    openPeak.push_back(m.openPeak);
    afterOpen.push_back(m.afterOpen);
    savePeak.push_back(m.savePeak);
    afterSave.push_back(m.afterSave);
    openHuge.push_back(openInFreshProcess(dir, true));
  }
  TimingFiles timing;
  auto opened = OpenStore(dir, StoreEnv{&timing, dir + "/secret.key"});
  check(opened ? Status{} : fail(opened.error()), "open");
  Store& store = **opened;

  // Saves and the floor, taken in turns so that both see the same disk. The
  // first save of a process also grows the encoding buffer; it is timed
  // apart, the program makes many saves per run.
  std::vector<Timing> save;
  std::vector<double> write, rename, dirFlush;
  std::vector<Timing> read;
  std::vector<double> floor, floorWrite, floorRename, floorDir;
  Timing firstSave;
  for (int i = 0; i <= runs; ++i) {
    timing.reset();
    const double c0 = cpuMs();
    auto t0 = Clock::now();
    check(store.Save(), "save");
    const Timing total{msSince(t0), cpuMs() - c0};
    if (i == 0) {
      firstSave = total;
      continue;
    }
    // The encoding runs during the write, on this thread and a helper, so
    // the save's CPU time is mostly encoding.
    save.push_back(total);
    write.push_back(timing.writeMs);
    rename.push_back(timing.renameMs);
    dirFlush.push_back(timing.dirFlushMs);

    const double c1 = cpuMs();
    t0 = Clock::now();
    auto got = realFiles().readFile(file);
    read.push_back({msSince(t0), cpuMs() - c1});
    check(got ? Status{} : fail(got.error()), "read");

    const std::string tmp = dir + "/floor.json.tmp";
    t0 = Clock::now();
    check(realFiles().writeFile(tmp, bytes, 0644, /*flush=*/true), "floor write");
    floorWrite.push_back(msSince(t0));
    auto t1 = Clock::now();
    check(realFiles().rename(tmp, dir + "/floor.json"), "floor rename");
    floorRename.push_back(msSince(t1));
    t1 = Clock::now();
    check(realFiles().syncDir(dir), "floor folder flush");
    floorDir.push_back(msSince(t1));
    floor.push_back(msSince(t0));
  }
  if (realFiles().readFile(file).value_or("") != bytes) {
    std::fprintf(stderr, "a save of the unchanged document changed its bytes\n");
    return 1;
  }

  const Timing o = median(open), oh = median(openHuge), sv = median(save);
  const double fl = median(floor);
  std::printf("store_bench: %d leads, %d runs (medians), %.1f MB (%.1f MiB), load average %s",
              leads, runs, mb, mib, loadAverage().c_str());
  std::printf("%-42s %9s %9s %9s %9s\n", "", "wall ms", "cpu ms", "MB/s", "MB/s cpu");
  row("OpenStore, fresh process", o, mb);
  row("OpenStore, fresh process, huge-page malloc", oh, mb);
  row("Save, first in the process", firstSave, mb);
  row("Save, whole", sv, mb);
  row("  write + flush .tmp (while encoding)", median(write));
  row("  rename", median(rename));
  row("  flush folder", median(dirFlush));
  row("floor: read the bytes", median(read), mb);
  row("floor: write+flush+rename+flush folder", fl);
  row("  write + flush", median(floorWrite));
  row("  rename", median(floorRename));
  row("  flush folder", median(floorDir));
  std::printf("%-42s %9s\n", "memory of a fresh process", "MB");
  row("  peak while opening (VmHWM)", median(openPeak));
  row("  resident after opening (VmRSS)", median(afterOpen));
  row("  peak during its first save", median(savePeak));
  row("  resident after its first save", median(afterSave));
  std::printf("memory: opening peak %.2f x the file (goal <= 2.5), idle %.2f x (goal <= 2)\n",
              median(openPeak) / mb, median(afterOpen) / mb);
  const double openRate = mb / (o.wall / 1e3), openHugeRate = mb / (oh.wall / 1e3);
  std::printf("open: %.0f MB/s (huge-page malloc %.0f MB/s), goal >= %.0f MB/s: %s\n", openRate,
              openHugeRate, kOpenGoalMBps, openRate >= kOpenGoalMBps ? "met" : "NOT met");
  std::printf("save / floor = %.2f, goal <= %.1f: %s\n", sv.wall / fl, kSaveGoalFactor,
              sv.wall / fl <= kSaveGoalFactor ? "met" : "NOT met");
  if (!keep) fs::remove_all(dir);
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
    if (a == "--open" && i + 1 < argc) return pemberlox::openOnce(argv[i + 1]);
    if (a == "--leads" && i + 1 < argc) {
      leads = std::atoi(argv[++i]);
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--keep") {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: store_bench [--leads N] [--runs N] [--keep]\n");
      return 2;
    }
  }
  return pemberlox::run(leads, runs, keep);
}
