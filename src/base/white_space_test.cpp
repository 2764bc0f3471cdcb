#include "base/white_space.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pemberlox {
namespace {

TEST(WhiteSpace, SpaceAtKnowsEachSpaceAndNothingElse) {
  struct Case {
    std::string_view at;
    size_t want;
  } cases[] = {
      {" x", 1},
      {"\t", 1},
      {"\n", 1},
      {"\v", 1},
      {"\f", 1},
      {"\r", 1},
      {"\xC2\x85", 2},      // next line
      {"\xC2\xA0", 2},      // no-break space
      {"\xE1\x9A\x80", 3},  // ogham space mark
      {"\xE2\x80\x80", 3},  // en quad
      {"\xE2\x80\x8A", 3},  // hair space
      {"\xE2\x80\xA8", 3},  // line separator
      {"\xE2\x80\xA9", 3},  // paragraph separator
      {"\xE2\x80\xAF", 3},  // narrow no-break space
      {"\xE2\x81\x9F", 3},  // medium mathematical space
      {"\xE3\x80\x80", 3},  // ideographic space
      {"x", 0},
      {std::string_view("\0", 1), 0},
      {"\x1F", 0},
      {"\xE2\x80\x8B", 0},  // zero-width space is no white space here
      {"\xE1\xA0\x8E", 0},  // nor the Mongolian vowel separator
      {"\xEF\xBB\xBF", 0},  // nor the byte-order mark
      {"\xC2\xA1", 0},
      // Ill-formed bytes are never a space, whatever value they would spell.
      {"\x85", 0},
      {"\xA0", 0},
      {"\xC2", 0},
      {"\xE2\x80", 0},
      {"\xE3\x80", 0},
      {"\xC0\xA0", 0},          // overlong blank
      {"\xE0\x80\xA0", 0},      // overlong blank
      {"\xF0\x82\x80\x80", 0},  // overlong en quad
  };
  for (const Case& c : cases) EXPECT_EQ(spaceAt(c.at, 0), c.want) << c.at;
}

TEST(WhiteSpace, TrimKeepsWholeCharactersAndIllFormedBytes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\xC2\xA0\xE3\x80\x80Maria\xE2\x80\x83 ", "Maria"},
      {"caf\xC3\xA9\xC2\xA0", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80 ", "\xF0\x9F\x98\x80"},
      // Bytes that are no character are kept as text, even next to spaces.
      {"\xC2\xA0\x80 abc \xE2\x80", "\x80 abc \xE2\x80"},
      {" \xE2\x80\xE2\x80\x83", "\xE2\x80"},
      {"a\x80\x80 ", "a\x80\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpace(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace pemberlox
