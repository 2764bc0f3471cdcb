#include "base/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

TEST(Utf8Test, DecodeReadsOneCharacterOrOneMaximalSubpart) {
  struct Case {
    std::string_view bytes;
    uint32_t cp;  // U+FFFD when ill-formed
    size_t len;
    bool wellFormed;
  } cases[] = {
      {"A", 'A', 1, true},
      {std::string_view("\0x", 2), 0, 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC2\x80", 0x80, 2, true},
      {"\xC3\xA9t\xC3\xA9", 0xE9, 2, true},  // the rest of the text is not read
      {"\xDF\xBF", 0x7FF, 2, true},
      {"\xE0\xA0\x80", 0x800, 3, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xED\x9F\xBF", 0xD7FF, 3, true},  // just below the surrogates
      {"\xEE\x80\x80", 0xE000, 3, true},  // just above them
      {"\xEF\xBF\xBD", 0xFFFD, 3, true},  // a real U+FFFD is well-formed
      {"\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"\xF0\x90\x80\x80", 0x10000, 4, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      // Stray continuation bytes and bytes that never begin a sequence.
      {"\x80", 0xFFFD, 1, false},
      {"\xBF\x80", 0xFFFD, 1, false},
      {"\xC0\x80", 0xFFFD, 1, false},  // overlong NUL
      {"\xC1\xBF", 0xFFFD, 1, false},  // overlong U+007F
      {"\xF5\x80\x80\x80", 0xFFFD, 1, false},
      {"\xF8\x88\x80\x80\x80", 0xFFFD, 1, false},
      {"\xFF", 0xFFFD, 1, false},
      // Overlong forms of three and four bytes: the second byte is out of range.
      {"\xE0\x80\xAF", 0xFFFD, 1, false},
      {"\xE0\x9F\xBF", 0xFFFD, 1, false},
      {"\xF0\x80\x80\xAF", 0xFFFD, 1, false},
      {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, false},
      // Surrogates, and past U+10FFFF.
      {"\xED\xA0\x80", 0xFFFD, 1, false},  // U+D800
      {"\xED\xBF\xBF", 0xFFFD, 1, false},  // U+DFFF
      {"\xF4\x90\x80\x80", 0xFFFD, 1, false},
      {"\xF7\xBF\xBF\xBF", 0xFFFD, 1, false},
      // Cut short, at the end of the text or by a byte that cannot go on.
      {"\xC3", 0xFFFD, 1, false},
      {"\xC3x", 0xFFFD, 1, false},
      {"\xE2\x82", 0xFFFD, 2, false},
      {"\xE2\x82x", 0xFFFD, 2, false},
      {"\xE2\x82\xE2\x82\xAC", 0xFFFD, 2, false},
      {"\xF0\x9F\x98", 0xFFFD, 3, false},
      {"\xF0\x9F\x98\xC3\xA9", 0xFFFD, 3, false},
      {"\xF0\x9F", 0xFFFD, 2, false},
      {"\xF4\x8F\xBF", 0xFFFD, 3, false},
  };
  for (const Case& c : cases) {
    const Utf8Char got = decodeUtf8(c.bytes, 0);
    EXPECT_EQ(static_cast<uint32_t>(got.cp), c.cp) << c.bytes;
    EXPECT_EQ(got.len, c.len) << c.bytes;
    EXPECT_EQ(got.wellFormed, c.wellFormed) << c.bytes;
    // Read from inside a longer text, the bytes before do not matter.
    const std::string longer = "ab" + std::string(c.bytes);
    const Utf8Char inside = decodeUtf8(longer, 2);
    EXPECT_EQ(inside.cp, got.cp) << c.bytes;
    EXPECT_EQ(inside.len, got.len) << c.bytes;
  }
}

TEST(Utf8Test, DecodeGivesBackEveryEncodedCodePoint) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string bytes;
    appendUtf8(bytes, cp);
    const Utf8Char got = decodeUtf8(bytes, 0);
    ASSERT_TRUE(got.wellFormed) << std::hex << static_cast<uint32_t>(cp);
    ASSERT_EQ(static_cast<uint32_t>(got.cp), static_cast<uint32_t>(cp));
    ASSERT_EQ(got.len, bytes.size()) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(Utf8Test, WellFormedExactlyWhenTheShortestFormOfAScalarValue) {
  // Every lead byte with every second byte, then continuation bytes: the
  // decoder accepts the sequence just when re-encoding its value gives the
  // same bytes back.
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned second = 0; second <= 0xFF; ++second) {
      std::string bytes = {static_cast<char>(lead), static_cast<char>(second), '\x80', '\x80'};
      const Utf8Char got = decodeUtf8(bytes, 0);
      const bool scalar = got.cp <= 0x10FFFF && (got.cp < 0xD800 || got.cp > 0xDFFF);
      if (got.wellFormed) {
        ASSERT_TRUE(scalar);
        std::string again;
        appendUtf8(again, got.cp);
        ASSERT_EQ(again, bytes.substr(0, got.len)) << std::hex << lead << " " << second;
      } else {
        ASSERT_EQ(static_cast<uint32_t>(got.cp), 0xFFFDu);
        ASSERT_GE(got.len, 1u);
        ASSERT_LE(got.len, 3u);
        // A subpart longer than the lead byte is a well-formed sequence's start.
        if (got.len > 1) {
          ASSERT_TRUE(second >= 0x80 && second <= 0xBF);
        }
      }
    }
  }
  // And every well-formed two-byte sequence and beginning is accepted.
  size_t accepted = 0;
  for (unsigned lead = 0xC2; lead <= 0xF4; ++lead) {
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
      const std::string bytes = {static_cast<char>(lead), static_cast<char>(second), '\x80',
                                 '\x80'};
      if (decodeUtf8(bytes, 0).wellFormed) ++accepted;
    }
  }
  // 30 two-byte leads, 16 three-byte leads less E0 80-9F and ED A0-BF, five
  // four-byte leads less F0 80-8F and F4 90-BF.
  EXPECT_EQ(accepted, 30u * 64 + (16u * 64 - 32 - 32) + (5u * 64 - 16 - 48));
}

}  // namespace
}  // namespace pemberlox
