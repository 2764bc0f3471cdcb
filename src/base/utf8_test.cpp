#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Utf8Test, RepairReplacesMaximalSubparts) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"plain ascii, long enough to take the eight-byte path",
       "plain ascii, long enough to take the eight-byte path"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
      {"caf\xE9", "caf" + kFFFD},  // Latin-1
      {"\xE9t\xE9 en fran\xE7"
       "ais",
       kFFFD + "t" + kFFFD + " en fran" + kFFFD + "ais"},
      {"\xE2\x82"
       "x",
       kFFFD + "x"},            // truncated 3-byte form: one replacement
      {"\xF0\x9F\x98", kFFFD},  // truncated at the end of the text
      {"\xF0\x9F\x98\xF0\x9F\x98\x80", kFFFD + "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", kFFFD + kFFFD},                          // overlong: C0 never starts a sequence
      {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong 3-byte form
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // surrogate U+D800
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
      {"\xF8\x88\x80\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD + kFFFD},
      {"\x80\xBF", kFFFD + kFFFD},  // lone continuation bytes
      {"abcdefgh\xFFijklmnop\xFE", "abcdefgh" + kFFFD + "ijklmnop" + kFFFD},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toValidUtf8(c.in), c.want) << c.in;
    EXPECT_EQ(isValidUtf8(c.in), c.in == c.want) << c.in;
    EXPECT_TRUE(isValidUtf8(toValidUtf8(c.in))) << c.in;
  }
}

TEST(Utf8Test, EveryPositionOfAnInvalidByteInALongText) {
  // The ASCII fast path works on eight bytes at a time; a bad byte must be
  // found wherever it sits in the block.
  for (size_t pos = 0; pos < 24; ++pos) {
    std::string s(24, 'a');
    s[pos] = '\x80';
    std::string want = s.substr(0, pos) + kFFFD + s.substr(pos + 1);
    EXPECT_FALSE(isValidUtf8(s)) << pos;
    EXPECT_EQ(toValidUtf8(s), want) << pos;
  }
}

}  // namespace
}  // namespace pemberlox
