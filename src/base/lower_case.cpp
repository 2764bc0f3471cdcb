#include "base/lower_case.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

namespace pemberlox {
namespace {

// Every `step`-th code point from `first` to `last` maps to itself + `delta`.
struct Run {
  char32_t first;
  char32_t last;
  int32_t delta;
  uint32_t step;
};

constexpr Run kRuns[] = {
#include "base/lower_case_table.inc"
};

static_assert(std::size(kRuns) > 150, "the lower-case table looks truncated");
static_assert(std::ranges::is_sorted(kRuns, {}, &Run::first), "the lower-case runs must be sorted");

char32_t mapped(const Run& run, char32_t cp) {
  return static_cast<char32_t>(static_cast<int32_t>(cp) + run.delta);
}

bool covers(const Run& run, char32_t cp) {
  return cp >= run.first && cp <= run.last && (cp - run.first) % run.step == 0;
}

}  // namespace

char32_t lowerCodePoint(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp;
  const auto after = std::ranges::upper_bound(kRuns, cp, {}, &Run::first);
  if (after == std::begin(kRuns)) return cp;
  const Run& run = *std::prev(after);
  return covers(run, cp) ? mapped(run, cp) : cp;
}

std::string lowerCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const Utf8Char c = decodeUtf8(s, i);
    if (c.wellFormed)
      appendUtf8(out, lowerCodePoint(c.cp));
    else
      out.append(s.substr(i, c.len));  // copied, not replaced: lowering repairs nothing
    i += c.len;
  }
  return out;
}

char32_t capitalOf(char32_t small) {
  // Runs are sorted and disjoint, so the first run that maps onto `small`
  // holds the lowest such capital.
  for (const Run& run : kRuns) {
    const int64_t cp = static_cast<int64_t>(small) - run.delta;
    if (cp >= 0 && covers(run, static_cast<char32_t>(cp))) return static_cast<char32_t>(cp);
  }
  return small;
}

}  // namespace pemberlox
