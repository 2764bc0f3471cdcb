#include "base/lower_case.h"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.h"

namespace pemberlox {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isSurrogate(char32_t cp) {
  return cp >= 0xD800 && cp <= 0xDFFF;
}

TEST(LowerCase, CodePoints) {
  struct Case {
    char32_t in, want;
  } cases[] = {
      {U'A', U'a'},
      {U'a', U'a'},
      {U'@', U'@'},
      {U'[', U'['},
      {U'\u00C0', U'\u00E0'},
      {U'\u00D7', U'\u00D7'},  // × sits among the capitals
      {U'\u0130', U'i'},       // İ: one code point, no combining dot
      {U'\u0131', U'\u0131'},
      {U'\u0100', U'\u0101'},
      {U'\u0101', U'\u0101'},
      {U'\u0139', U'\u013A'},  // a run where the capital is the odd code point
      {U'\u03A3', U'\u03C3'},
      {U'\u03C2', U'\u03C2'},  // no final-sigma rule
      {U'\u1E9E', U'\u00DF'},
      {U'\u212A', U'k'},
      {U'\u2126', U'\u03C9'},
      {U'\u01C4', U'\u01C6'},
      {U'\u01C5', U'\u01C6'},          // DŽ and its title form
      {U'\u13A0', U'\uAB70'},          // Cherokee
      {U'\u1C90', U'\u10D0'},          // Georgian Mtavruli
      {U'\uFF21', U'\uFF41'},          // full-width A
      {U'\U00010400', U'\U00010428'},  // Deseret, four UTF-8 bytes
      {U'\U0001E900', U'\U0001E922'},  // Adlam, near the end of the table
      {U'\u4E2D', U'\u4E2D'},
      {kLastCodePoint, kLastCodePoint},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(lowerCodePoint(c.in)), static_cast<uint32_t>(c.want))
        << std::hex << static_cast<uint32_t>(c.in);
  }
}

TEST(LowerCase, Text) {
  EXPECT_EQ(lowerCase("\xC4\xB0STANBUL KEBAP"), "istanbul kebap");
  EXPECT_EQ(lowerCase("\xCE\x9F\xCE\xA3 \xD0\x96 \xF0\x90\x90\x80"),
            "\xCE\xBF\xCF\x83 \xD0\xB6 \xF0\x90\x90\xA8");
  EXPECT_EQ(lowerCase(std::string("A\0B", 3)), std::string("a\0b", 3));
  // Bytes that are no character pass through untouched, and the letters
  // around them are still lowered.
  EXPECT_EQ(lowerCase("A\xFF"
                      "B"),
            "a\xFF"
            "b");
  EXPECT_EQ(lowerCase("\xC0\xAF"
                      "C"),
            "\xC0\xAF"
            "c");  // overlong
  EXPECT_EQ(lowerCase("\xED\xA0\x80"
                      "D"),
            "\xED\xA0\x80"
            "d");                                  // surrogate
  EXPECT_EQ(lowerCase("E\xE2\x82"), "e\xE2\x82");  // cut at the end
  EXPECT_EQ(lowerCase(""), "");
}

TEST(LowerCase, CapitalOf) {
  struct Case {
    char32_t in, want;
  } cases[] = {
      {U'a', U'A'},           {U'i', U'I'},            // not İ
      {U'k', U'K'},           {U'\u00E5', U'\u00C5'},  // not the Kelvin or Ångström signs
      {U'\u03C9', U'\u03A9'}, {U'\u03C3', U'\u03A3'}, {U'\u03C2', U'\u03C2'},
      {U'\u0131', U'\u0131'}, {U'\u00FF', U'\u0178'}, {U'\u1ED1', U'\u1ED0'},
      {U'1', U'1'},           {U'A', U'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(capitalOf(c.in)), static_cast<uint32_t>(c.want))
        << std::hex << static_cast<uint32_t>(c.in);
  }
}

TEST(LowerCase, EveryCodePoint) {
  // A lowered letter lowers no further, raising it comes back to it, and the
  // text form agrees with the code point form.
  size_t changed = 0;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    if (isSurrogate(cp)) continue;
    const char32_t lower = lowerCodePoint(cp);
    ASSERT_FALSE(isSurrogate(lower)) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_LE(static_cast<uint32_t>(lower), static_cast<uint32_t>(kLastCodePoint));
    ASSERT_EQ(lowerCodePoint(lower), lower) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_EQ(lowerCodePoint(capitalOf(lower)), lower) << std::hex << static_cast<uint32_t>(cp);
    std::string text, want;
    appendUtf8(text, cp);
    appendUtf8(want, lower);
    ASSERT_EQ(lowerCase(text), want) << std::hex << static_cast<uint32_t>(cp);
    if (lower != cp) ++changed;
  }
  // Unicode 14 lowers 1,433 code points; a table cut short would show here.
  EXPECT_GT(changed, 1400u);
}

}  // namespace
}  // namespace pemberlox
