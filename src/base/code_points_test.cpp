#include "base/code_points.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(CodePoints, CutsNeverSplitACharacter) {
  const struct {
    const char* s;
    size_t n;
    const char* first;
    const char* last;
    size_t count;
  } cases[] = {
      {"abcdef", 4, "abcd", "cdef", 6},
      {"abc", 4, "abc", "abc", 3},
      {"", 2, "", "", 0},
      {"añ€😀b", 2, "añ", "😀b", 5},
      {"añ€😀b", 0, "", "", 5},
      // A stray byte counts as one code point, and so does a cut-off sequence's lead.
      {"a\x80"
       "b\xE2\x82",
       2, "a\x80", "\xE2\x82", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(firstCodePoints(c.s, c.n), c.first) << c.s;
    EXPECT_EQ(lastCodePoints(c.s, c.n), c.last) << c.s;
    EXPECT_EQ(countCodePoints(c.s), c.count) << c.s;
  }
}

}  // namespace
}  // namespace pemberlox
