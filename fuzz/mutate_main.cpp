// A small mutation fuzzer, linked with one fuzz target in place of libFuzzer
// (which needs clang, and clang 14 cannot build this code against
// libstdc++ 12's <expected>). It loads the target's seed inputs, changes
// them byte-wise (flips, inserts, deletes, repeats, splices, runs of digits
// and JSON and HTML tokens) and hands each result to the target, for a given
// time and from a given random seed.
//
// Each input is written to the scratch file before it runs, so when the
// sanitizers or a broken promise abort the process, the input that did it
// is left behind for tools/fuzz.sh to keep as a new seed. An input that runs
// longer than the stall limit ends the process the same way. After a clean
// run the scratch file is removed and the figures are printed.
//
//   <target>_mutate [-seconds N] [-seed N] [-scratch FILE] [-max_len N]
//                   [-stall N] SEED_FILE_OR_FOLDER...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxMutations = 8;     // stacked on one input
constexpr size_t kMaxDigitRun = 400;    // a run of digits beyond what a double holds
constexpr size_t kMaxRepeats = 64;      // copies of a repeated chunk
constexpr size_t kDefaultMaxLen = 1 << 20;
constexpr int kDefaultStallSeconds = 30;  // sanitizer builds are slow

// Pieces that the targets' parsers give a meaning to.
constexpr std::string_view kTokens[] = {
    "{", "}", "[", "]", ",", ":", "\"", "\\", "null", "true", "false", "-", ".", "e", "E+", "e-",
    "0", "-0", "1e308", "1e-400", "18446744073709551616", "9223372036854775808", "\\u0000",
    "\\ud83d", "\\ude00", "\\u00e9", "\\n", "\"\":", "{\"\":", "[[", "]]", " ", "\n", "\t", "\r",
    "\xff", "\xc3\xa9", "\xe2\x80\xa8", "\xf0\x9f\x98\x80", "<", ">", "</", "<a href=\"", "</a>",
    "<script>", "</script>", "<script type=\"application/ld+json\">", "<!--", "-->", "&amp;",
    "&#", "&#x", ";", "=", "'", "mailto:", "@", "http://", "https://", "//", "?", "#", "%",
    "%00", "@type", "Person", "\"name\":", "\"jobTitle\":", "Owner", "founder"};

struct Options {
  double seconds = 60;
  uint64_t seed = 1;
  std::string scratch = "fuzz-input.scratch";
  size_t maxLen = kDefaultMaxLen;
  int stallSeconds = kDefaultStallSeconds;
  std::vector<fs::path> seedPaths;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "%s\nusage: mutate [-seconds N] [-seed N] [-scratch FILE] [-max_len N] "
               "[-stall N] SEEDS...\n",
               why);
  std::exit(2);
}

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a.starts_with("-") && a.size() > 1) {
      if (i + 1 >= argc) usage("missing value");
      const char* v = argv[++i];
      if (a == "-seconds") {
        o.seconds = std::strtod(v, nullptr);
      } else if (a == "-seed") {
        o.seed = std::strtoull(v, nullptr, 10);
      } else if (a == "-scratch") {
        o.scratch = v;
      } else if (a == "-max_len") {
        o.maxLen = std::strtoull(v, nullptr, 10);
      } else if (a == "-stall") {
        o.stallSeconds = std::atoi(v);
      } else {
        usage("unknown option");
      }
    } else {
      o.seedPaths.emplace_back(a);
    }
  }
  if (o.seedPaths.empty()) usage("no seeds");
  if (o.maxLen == 0 || o.stallSeconds <= 0) usage("bad limit");
  return o;
}

std::vector<std::string> loadSeeds(const std::vector<fs::path>& paths) {
  std::vector<std::string> seeds;
  for (const auto& f : pemberlox::inputFiles(paths)) seeds.push_back(pemberlox::readInput(f));
  return seeds;
}

class Mutator {
 public:
  Mutator(const std::vector<std::string>& seeds, uint64_t seed, size_t maxLen)
      : seeds_(seeds), rng_(seed), maxLen_(maxLen) {}

  std::string next() {
    std::string s = seeds_[below(seeds_.size())];
    const size_t n = 1 + below(kMaxMutations);
    for (size_t i = 0; i < n; ++i) mutate(s);
    if (s.size() > maxLen_) s.resize(maxLen_);
    return s;
  }

 private:
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng_() % n); }
  // A position in `s`, ends included.
  size_t pos(const std::string& s) { return below(s.size() + 1); }
  // A chunk length that favours short chunks.
  size_t chunk(size_t limit) { return limit == 0 ? 0 : 1 + below(1 + below(limit)); }

  const std::string& otherSeed() { return seeds_[below(seeds_.size())]; }

  void mutate(std::string& s) {
    switch (below(10)) {
      case 0:  // flip a bit
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:  // any byte
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 2:  // insert bytes
        s.insert(pos(s), std::string(chunk(8), static_cast<char>(below(256))));
        break;
      case 3: {  // delete a chunk
        if (s.empty()) break;
        const size_t at = below(s.size());
        s.erase(at, chunk(s.size() - at));
        break;
      }
      case 4: {  // repeat a chunk
        if (s.empty()) break;
        const size_t at = below(s.size());
        const std::string piece = s.substr(at, chunk(std::min<size_t>(s.size() - at, 64)));
        std::string copies;
        for (size_t k = 1 + below(kMaxRepeats); k > 0; --k) copies += piece;
        s.insert(at, copies);
        break;
      }
      case 5: {  // a run of digits
        std::string run(1 + below(below(2) ? 24 : kMaxDigitRun), '0');
        for (char& c : run) c = static_cast<char>('0' + below(10));
        s.insert(pos(s), run);
        break;
      }
      case 6:  // a token
      case 7:
        s.insert(pos(s), kTokens[below(std::size(kTokens))]);
        break;
      case 8: {  // splice: this input's head, another seed's tail
        const std::string& o = otherSeed();
        s = s.substr(0, pos(s)) + o.substr(below(o.size() + 1));
        break;
      }
      default: {  // a chunk of another seed inserted
        const std::string& o = otherSeed();
        if (o.empty()) break;
        const size_t at = below(o.size());
        s.insert(pos(s), o.substr(at, chunk(std::min<size_t>(o.size() - at, 256))));
        break;
      }
    }
  }

  const std::vector<std::string>& seeds_;
  std::mt19937_64 rng_;
  size_t maxLen_;
};

// Keeps the input about to run in the scratch file; the write reaches the
// file before the target runs, so an abort cannot lose it.
class Scratch {
 public:
  explicit Scratch(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      std::perror(path.c_str());
      std::exit(2);
    }
  }
  void hold(const std::string& input) {
    // Written over the last input, then cut to its length.
    if (::pwrite(fd_, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
        ::ftruncate(fd_, static_cast<off_t>(input.size())) != 0) {
      std::perror(path_.c_str());
      std::exit(2);
    }
  }
  void remove() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const Options opt = parseOptions(argc, argv);
  const std::vector<std::string> seeds = loadSeeds(opt.seedPaths);
  if (seeds.empty()) usage("no seed files found");

  Scratch scratch(opt.scratch);
  Mutator mutator(seeds, opt.seed, opt.maxLen);

  // The watchdog ends the run when one input takes too long; it leaves the
  // scratch file in place, like a crash.
  std::atomic<uint64_t> runs{0};
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    uint64_t seen = runs.load();
    auto since = Clock::now();
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const uint64_t now = runs.load();
      if (now != seen) {
        seen = now;
        since = Clock::now();
      } else if (Clock::now() - since > std::chrono::seconds(opt.stallSeconds)) {
        std::fprintf(stderr, "input ran longer than %d s; kept in %s\n", opt.stallSeconds,
                     opt.scratch.c_str());
        std::_Exit(3);
      }
    }
  });

  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(opt.seconds));
  // The seeds themselves first, unchanged.
  for (const std::string& s : seeds) {
    scratch.hold(s);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    runs.fetch_add(1);
  }
  while (Clock::now() < end) {
    const std::string input = mutator.next();
    scratch.hold(input);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    runs.fetch_add(1);
  }
  done.store(true);
  watchdog.join();
  scratch.remove();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("ran %llu inputs from %zu seeds in %.0f s (random seed %llu), no faults\n",
              static_cast<unsigned long long>(runs.load()), seeds.size(), took,
              static_cast<unsigned long long>(opt.seed));
  return 0;
}
