/*
 * Converts between RFC 3339 text and a time held as UTC seconds, a nanosecond fraction and the
 * local offset. Both now() and parse() end in fromUnix(), which normalizes the fraction;
 * formatTo() adds the offset back to recover the local date and clock. The calendar arithmetic is
 * plain integer work on days since 1970, so only now() consults the system's time zone.
 */
#include "base/timestamp.h"

#include <time.h>

#include <cstdio>

namespace pemberlox {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int kNanosPerSecond = 1'000'000'000;
constexpr int kFractionDigits = 9;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
constexpr int kMaxOffsetHours = 23;

// Days since 1970-01-01 of a proleptic Gregorian date (any year, thread-safe,
// unlike timegm). Howard Hinnant's days_from_civil.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years start in March here, so the leap day falls last: 2000-03-01 has doy and doe 0, giving 5
  // * 146097 - 719468 = 11017.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

Civil civilFromDays(int64_t z) {
  z += 719468;
  // Rounds down for days before the epoch of the eras too, which keeps doe within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days: doe 1460, the last day of the fourth year, gives 1459 /
  // 365 = 3, where a bare division would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(int64_t y) {
  return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

unsigned daysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Rounds toward minus infinity: -1 second over a day gives day -1, not 0, so the time of day left
// over is never negative.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Reads exactly `n` decimal digits at `s[*i]`.
bool digits(std::string_view s, size_t* i, int n, int* out) {
  if (*i + n > s.size()) return false;
  int v = 0;
  for (int k = 0; k < n; ++k) {
    const char c = s[*i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *i += n;
  *out = v;
  return true;
}

// Accepts `a`, or `b` when one is given; `*i` moves only on a match.
bool expect(std::string_view s, size_t* i, char a, char b = 0) {
  if (*i >= s.size() || (s[*i] != a && (b == 0 || s[*i] != b))) return false;
  ++*i;
  return true;
}

}  // namespace

Timestamp Timestamp::now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  const time_t t = ts.tv_sec;
  // Gives the offset in force at this very instant, daylight saving included.
  localtime_r(&t, &tm);
  return fromUnix(ts.tv_sec, static_cast<int32_t>(ts.tv_nsec), static_cast<int32_t>(tm.tm_gmtoff));
}

Timestamp Timestamp::fromUnix(int64_t sec, int32_t nsec, int32_t offsetSeconds) {
  Timestamp t;
  // Keep the fraction in [0, 1s) so that the comparison by (sec, nsec) holds.
  sec += nsec / kNanosPerSecond;
  // The remainder keeps the sign of nsec, hence the borrow below: (5, -1) becomes (4, 999999999).
  nsec %= kNanosPerSecond;
  if (nsec < 0) {
    nsec += kNanosPerSecond;
    --sec;
  }
  t.sec_ = sec;
  t.nsec_ = nsec;
  t.offset_ = offsetSeconds;
  return t;
}

std::optional<Timestamp> Timestamp::parse(std::string_view text) {
  size_t i = 0;
  int year, month, day, hour, minute, second;
  if (!digits(text, &i, 4, &year) || !expect(text, &i, '-') || !digits(text, &i, 2, &month) ||
      !expect(text, &i, '-') || !digits(text, &i, 2, &day) || !expect(text, &i, 'T', 't') ||
      !digits(text, &i, 2, &hour) || !expect(text, &i, ':') || !digits(text, &i, 2, &minute) ||
      !expect(text, &i, ':') || !digits(text, &i, 2, &second)) {
    return std::nullopt;
  }
  // The month is tested before daysInMonth() uses it as an index. A leap second, :60, is refused.
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > static_cast<int>(daysInMonth(year, month)) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  int32_t nsec = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    int n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      // Digits past the ninth are consumed but dropped, so the fraction is truncated and fits an
      // int32_t.
      if (n < kFractionDigits) nsec = nsec * 10 + (text[i] - '0');
      ++n;
      ++i;
    }
    if (n == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" becomes 500000000.
    for (int k = n; k < kFractionDigits; ++k) nsec *= 10;
  }
  int offset = 0;
  if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    ++i;
  } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    const int sign = text[i] == '-' ? -1 : 1;
    ++i;
    int oh, om;
    if (!digits(text, &i, 2, &oh) || !expect(text, &i, ':') || !digits(text, &i, 2, &om)) {
      return std::nullopt;
    }
    if (oh > kMaxOffsetHours || om > 59) return std::nullopt;
    offset = sign * (oh * 3600 + om * 60);
  } else {
    return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  const int64_t local =
      daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // Local time minus offset is UTC: 01:00:00+01:00 on 1970-01-01 gives 3600 - 3600 = 0.
  return fromUnix(local - offset, nsec, offset);
}

// Writes `v` as exactly `width` decimal digits, zero-padded, at `p`.
// Hand-written because formatting time stamps is a large part of saving a
// big lead list, and snprintf costs several times more.
static char* putDigits(char* p, int64_t v, int width) {
  for (int i = width - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return p + width;
}

std::string Timestamp::format() const {
  char buf[kMaxText];
  return std::string(buf, formatTo(buf));
}

// Returns the length written and adds no terminating NUL; format() passes a buffer of kMaxText.
size_t Timestamp::formatTo(char* buf) const {
  const int64_t local = sec_ + offset_;
  const int64_t days = floorDiv(local, kSecondsPerDay);
  const int64_t rest = local - days * kSecondsPerDay;
  const Civil c = civilFromDays(days);
  char* p = putDigits(buf, c.year, 4);
  *p++ = '-';
  p = putDigits(p, c.month, 2);
  *p++ = '-';
  p = putDigits(p, c.day, 2);
  *p++ = 'T';
  p = putDigits(p, rest / 3600, 2);
  *p++ = ':';
  p = putDigits(p, rest / 60 % 60, 2);
  *p++ = ':';
  p = putDigits(p, rest % 60, 2);
  if (nsec_ != 0) {
    *p++ = '.';
    // Trailing zeros are cut, 500000000 leaving ".5"; as nsec_ is not 0, at least one digit stays.
    char* frac = p;
    p = putDigits(p, nsec_, kFractionDigits);
    while (p > frac && p[-1] == '0') --p;
  }
  // An offset parsed from "+00:00" is therefore written back as "Z".
  if (offset_ == 0) {
    *p++ = 'Z';
  } else {
    // Whole minutes only, as RFC 3339 writes offsets.
    const int mins = (offset_ < 0 ? -offset_ : offset_) / 60;
    *p++ = offset_ < 0 ? '-' : '+';
    p = putDigits(p, mins / 60, 2);
    *p++ = ':';
    p = putDigits(p, mins % 60, 2);
  }
  return static_cast<size_t>(p - buf);
}

}  // namespace pemberlox
