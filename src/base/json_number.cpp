#include "base/json_number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace pemberlox {

namespace {

// Exponents are counted only this far: beyond it every number with a digit
// other than zero is out of a double's range either way, and the sum below
// cannot overflow.
constexpr int64_t kExponentCap = 1'000'000'000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether a number that no double holds (std::from_chars said out of range)
// is too large rather than too close to zero: written as 0.d1d2... x 10^p
// with d1 not zero, it is at least 1 exactly when p > 0.
bool tooLarge(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  int64_t p = 0;
  bool leadingZeros = true;  // no significant digit seen yet
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (text[i] != '0') leadingZeros = false;
    if (!leadingZeros) ++p;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      if (!leadingZeros) continue;
      if (text[i] != '0') {
        leadingZeros = false;
      } else {
        --p;
      }
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t e = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (e < kExponentCap) e = e * 10 + (text[i] - '0');
    }
    p += negative ? -e : e;
  }
  return p > 0;
}

}  // namespace

std::optional<JsonNumber> readJsonNumber(std::string_view text) {
  const char* const first = text.data();
  const char* const last = text.data() + text.size();
  JsonNumber n;
  if (text.find_first_of(".eE") == std::string_view::npos) {
    // An integer: 64 bits wide when it fits, a double beyond that.
    if (text.starts_with('-')) {
      auto [end, ec] = std::from_chars(first, last, n.i);
      if (ec == std::errc() && end == last) {
        n.kind = JsonNumber::Kind::kSigned;
        return n;
      }
    } else {
      auto [end, ec] = std::from_chars(first, last, n.u);
      if (ec == std::errc() && end == last) {
        n.kind = JsonNumber::Kind::kUnsigned;
        return n;
      }
    }
  }
  n.kind = JsonNumber::Kind::kDouble;
  const std::errc ec = std::from_chars(first, last, n.d).ec;
  if (ec == std::errc()) return n;
  if (ec != std::errc::result_out_of_range || tooLarge(text)) return std::nullopt;
  n.d = text.starts_with('-') ? -0.0 : 0.0;
  return n;
}

std::optional<int64_t> integralValue(const JsonNumber& n, int64_t lo, int64_t hi) {
  switch (n.kind) {
    case JsonNumber::Kind::kSigned:
      if (n.i < lo || n.i > hi) return std::nullopt;
      return n.i;
    case JsonNumber::Kind::kUnsigned:
      if (n.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      if (static_cast<int64_t>(n.u) < lo || static_cast<int64_t>(n.u) > hi) return std::nullopt;
      return static_cast<int64_t>(n.u);
    case JsonNumber::Kind::kDouble:
      break;
  }
  const double d = n.d;
  // 2^63 is exactly representable; anything from it up is out of range.
  // Written as "not within" so that NaN, which compares false, is refused.
  // NOLINTNEXTLINE(readability-simplify-boolean-expr)
  if (!(d >= static_cast<double>(lo) && d < 9223372036854775808.0) || std::trunc(d) != d) {
    return std::nullopt;
  }
  const auto i = static_cast<int64_t>(d);
  if (i > hi) return std::nullopt;
  return i;
}

double doubleValue(const JsonNumber& n) {
  switch (n.kind) {
    case JsonNumber::Kind::kSigned:
      return static_cast<double>(n.i);
    case JsonNumber::Kind::kUnsigned:
      return static_cast<double>(n.u);
    case JsonNumber::Kind::kDouble:
      break;
  }
  return n.d;
}

}  // namespace pemberlox
