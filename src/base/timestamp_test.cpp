/*
 * Checks Timestamp through its public functions: texts that parse and the form they are written
 * back in, texts that must be refused, the zero time, ordering, and values built from Unix
 * seconds. The expected Unix numbers are written out as constants, so an error made alike in
 * parsing and formatting does not cancel out. Only the last test reads the clock and the machine's
 * local offset; the others give the same result anywhere.
 */
#include "base/timestamp.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

TEST(TimestampTest, ParseAndFormat) {
  struct Case {
    const char* in;
    const char* out;  // what format() gives back
    // Seconds of the UTC instant, not of the written local time: the first two rows differ in
    // offset but share 1797323400. Before 1970 the fraction still counts forward, so half a second
    // before midnight would be -1 with 500000000.
    int64_t unix;
    int32_t nsec;
  } cases[] = {
      {"2026-12-15T09:30:00.12+01:00", "2026-12-15T09:30:00.12+01:00", 1797323400, 120000000},
      {"2026-12-15T08:30:00Z", "2026-12-15T08:30:00Z", 1797323400, 0},
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", 0, 0},
      {"1969-12-31T23:59:59.999999999Z", "1969-12-31T23:59:59.999999999Z", -1, 999999999},
      {"2024-02-29T23:59:59-10:00", "2024-02-29T23:59:59-10:00", 1709287199, 0},
      {"2000-02-29T12:00:00+05:45", "2000-02-29T12:00:00+05:45", 951804900, 0},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z", 253402300799, 0},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", -62135596800, 0},
      // Accepted but not canonical: lower-case letters, +00:00, trailing zeros, long fractions.
      {"2026-12-15t08:30:00z", "2026-12-15T08:30:00Z", 1797323400, 0},
      {"2026-12-15T08:30:00+00:00", "2026-12-15T08:30:00Z", 1797323400, 0},
      {"2026-12-15T08:30:00.500-00:00", "2026-12-15T08:30:00.5Z", 1797323400, 500000000},
      {"2026-12-15T08:30:00.000Z", "2026-12-15T08:30:00Z", 1797323400, 0},
      {"2026-12-15T08:30:00.1234567891234Z", "2026-12-15T08:30:00.123456789Z", 1797323400,
       123456789},
      {"2026-12-15T09:30:00+23:59", "2026-12-15T09:30:00+23:59", 1797240660, 0},
  };
  for (const auto& c : cases) {
    auto t = Timestamp::parse(c.in);
    ASSERT_TRUE(t) << c.in;
    // Compared with `out`, not `in`, because several accepted spellings are written back in
    // another form.
    EXPECT_EQ(t->format(), c.out) << c.in;
    EXPECT_EQ(t->unixSeconds(), c.unix) << c.in;
    EXPECT_EQ(t->nanoseconds(), c.nsec) << c.in;
    // The canonical text reads back to the same text.
    auto again = Timestamp::parse(c.out);
    ASSERT_TRUE(again) << c.out;
    EXPECT_EQ(again->format(), c.out);
    // Equality ignores the offset, so the text comparison above is what shows that the offset
    // survived.
    EXPECT_EQ(*again, *t);
  }
}

// The texts fail at different points of parse(): some have the wrong shape, others have the right
// shape but a field out of range, such as second 60, and one has text left over after the offset.
TEST(TimestampTest, RejectsInvalidTexts) {
  const char* bad[] = {
      "",
      "2026-12-15",
      "2026-12-15T09:30:00",   // no offset
      "2026-12-15 09:30:00Z",  // blank instead of T
      "2026-02-29T00:00:00Z",  // not a leap year
      "1900-02-29T00:00:00Z",  // century, not a leap year
      "2026-02-30T00:00:00Z",
      "2026-04-31T00:00:00Z",
      "2026-13-01T00:00:00Z",
      "2026-00-10T00:00:00Z",
      "2026-12-00T00:00:00Z",
      "2026-12-15T24:00:00Z",
      "2026-12-15T23:60:00Z",
      "2026-12-15T23:59:60Z",
      "2026-12-15T09:30:00+24:00",
      "2026-12-15T09:30:00+01:60",
      "2026-12-15T09:30:00+0100",
      "2026-12-15T09:30:00.Z",  // dot without digits
      "2026-12-15T09:30:00Zjunk",
      "0000-01-01T00:00:00Z",  // years 0001 to 9999 only
      "+2026-12-15T09:30:00Z",
      "2026-1-15T09:30:00Z",
      "2026-12-15T09:30:0aZ",
  };
  for (const char* s : bad) EXPECT_FALSE(Timestamp::parse(s)) << s;
}

TEST(TimestampTest, ZeroTime) {
  Timestamp zero;
  EXPECT_TRUE(zero.isZero());
  EXPECT_EQ(zero.format(), "0001-01-01T00:00:00Z");
  auto parsed = Timestamp::parse("0001-01-01T00:00:00Z");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->isZero());
  // The same instant written with an offset is still the zero time.
  auto shifted = Timestamp::parse("0001-01-01T01:00:00+01:00");
  ASSERT_TRUE(shifted);
  EXPECT_TRUE(shifted->isZero());
  // isZero() looks at the fraction too, so one nanosecond later is no longer the zero time.
  EXPECT_FALSE(Timestamp::parse("0001-01-01T00:00:00.000000001Z")->isZero());
}

TEST(TimestampTest, OrderingIsByInstantAcrossOffsets) {
  auto a = *Timestamp::parse("2026-12-15T09:30:00+01:00");  // 08:30 UTC
  auto b = *Timestamp::parse("2026-12-15T08:30:00Z");
  auto c = *Timestamp::parse("2026-12-15T03:30:00.5-05:00");  // 08:30:00.5 UTC
  auto d = *Timestamp::parse("2026-12-15T10:00:00+02:00");    // 08:00 UTC
  EXPECT_EQ(a, b);
  // Equal instants still keep their own written form.
  EXPECT_NE(a.format(), b.format());
  EXPECT_LT(b, c);
  EXPECT_LT(d, a);
  EXPECT_GT(c, d);
  // A default Timestamp sorts before any later date, with no special case in the comparison.
  EXPECT_LT(Timestamp(), d);
}

TEST(TimestampTest, FromUnixAndNow) {
  EXPECT_EQ(Timestamp::fromUnix(0, 0, 0).format(), "1970-01-01T00:00:00Z");
  // 1500000000 nanoseconds carry one whole second into sec and leave .5; the offset then moves the
  // hour to 01.
  EXPECT_EQ(Timestamp::fromUnix(0, 1500000000, 3600).format(), "1970-01-01T01:00:01.5+01:00");
  // One nanosecond before 1970 is second -1 with 999999999, shown an hour earlier.
  EXPECT_EQ(Timestamp::fromUnix(0, -1, -3600).format(), "1969-12-31T22:59:59.999999999-01:00");
  // -1 - 34200 is -34201, which is day -1 and second 52199 of it, 14:29:59.
  EXPECT_EQ(Timestamp::fromUnix(-1, 0, -34200).format(), "1969-12-31T14:29:59-09:30");

  // One second is taken off because time() gives whole seconds and the comparison below is strict.
  const Timestamp before = Timestamp::fromUnix(time(nullptr) - 1, 0, 0);
  const Timestamp now = Timestamp::now();
  EXPECT_LT(before, now);
  auto back = Timestamp::parse(now.format());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, now);
  EXPECT_EQ(back->format(), now.format());
  // Offsets are read as hours and minutes, so a parsed one is a multiple of 60 seconds.
  EXPECT_EQ(back->offsetSeconds() % 60, 0);
}

}  // namespace
}  // namespace pemberlox
