#include "base/html_entities.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/utf8.h"

namespace pemberlox {
namespace {

// The longest name in the table, ";" included ("CounterClockwiseContourIntegral;").
constexpr size_t kMaxNameLen = 32;
// The longest legacy name, which may stand without ";" ("frac34", "middot").
constexpr size_t kMaxLegacyLen = 6;
constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

struct Row {
  std::string_view name;
  std::string_view value;
};

constexpr Row kNamed[] = {
#include "base/html_entities_table.inc"
};

static_assert(std::size(kNamed) > 2200, "the named table looks truncated");
static_assert(std::ranges::is_sorted(kNamed, {}, &Row::name), "the named table must be sorted");

// What numeric references to 0x80..0x9F stand for: the windows-1252 characters
// at those bytes. Zero where windows-1252 has no character, which keeps the value.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

const Row* findName(std::string_view name) {
  auto it = std::ranges::lower_bound(kNamed, name, {}, &Row::name);
  if (it == std::end(kNamed) || it->name != name) return nullptr;
  return &*it;
}

char32_t fixNumeric(char32_t c) {
  if (c == 0 || c > kMaxCodePoint || (c >= 0xD800 && c <= 0xDFFF)) return kReplacementChar;
  if (c >= 0x80 && c <= 0x9F && kWindows1252[c - 0x80] != 0) return kWindows1252[c - 0x80];
  return c;
}

// A numeric reference at s[i] == '&', s[i + 1] == '#'. Appends its character
// and returns the length consumed, or 0 when there are no digits.
size_t decodeNumeric(std::string_view s, size_t i, std::string& out) {
  size_t j = i + 2;
  int base = 10;
  if (j < s.size() && (s[j] == 'x' || s[j] == 'X')) {
    base = 16;
    ++j;
  }
  const size_t digitsStart = j;
  char32_t value = 0;
  for (; j < s.size(); ++j) {
    int d = base == 16 ? hexDigitValue(s[j]) : (s[j] >= '0' && s[j] <= '9' ? s[j] - '0' : -1);
    if (d < 0) break;
    // Saturate: anything past U+10FFFF becomes U+FFFD however long it is.
    if (value <= kMaxCodePoint) value = value * base + d;
  }
  if (j == digitsStart) return 0;
  if (j < s.size() && s[j] == ';') ++j;
  appendUtf8(out, fixNumeric(value));
  return j - i;
}

// A named reference at s[i] == '&'. Appends its characters and returns the
// length consumed, or 0 when no name matches (or the attribute rule holds it back).
size_t decodeNamed(std::string_view s, size_t i, HtmlTextKind kind, std::string& out) {
  const size_t start = i + 1;
  size_t run = 0;
  while (start + run < s.size() && run < kMaxNameLen && isAlnum(s[start + run])) ++run;
  if (run == 0) return 0;

  // A name with its ";": the whole run of letters and digits, then ";".
  if (start + run < s.size() && s[start + run] == ';' && run + 1 <= kMaxNameLen) {
    if (const Row* row = findName(s.substr(start, run + 1))) {
      out += row->value;
      return run + 2;
    }
  }
  // Otherwise the longest legacy name at the front of the run, without ";".
  for (size_t len = std::min(run, kMaxLegacyLen); len >= 1; --len) {
    const Row* row = findName(s.substr(start, len));
    if (!row) continue;
    if (kind == HtmlTextKind::kAttribute && start + len < s.size() &&
        (s[start + len] == '=' || isAlnum(s[start + len]))) {
      return 0;
    }
    out += row->value;
    return len + 1;
  }
  return 0;
}

}  // namespace

void appendDecodedHtmlEntities(std::string& out, std::string_view s, HtmlTextKind kind) {
  size_t copied = 0;
  for (size_t amp = s.find('&'); amp != std::string_view::npos;) {
    out.append(s, copied, amp - copied);
    copied = amp;
    size_t used = amp + 1 < s.size() && s[amp + 1] == '#' ? decodeNumeric(s, amp, out)
                                                          : decodeNamed(s, amp, kind, out);
    if (used > 0) copied = amp + used;
    amp = s.find('&', amp + std::max<size_t>(used, 1));
  }
  out.append(s, copied);
}

std::string decodeHtmlEntities(std::string_view s, HtmlTextKind kind) {
  std::string out;
  out.reserve(s.size());
  appendDecodedHtmlEntities(out, s, kind);
  return out;
}

}  // namespace pemberlox
