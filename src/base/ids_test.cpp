/*
 * Checks the shape and freshness of random ids and tokens, the comparison of equal and unequal
 * texts, and what an Error keeps when it is wrapped.
 */
#include "base/ids.h"

#include <set>

#include <gtest/gtest.h>

#include "base/error.h"

namespace pemberlox {
namespace {

bool lowerHex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(Ids, ShapesAndFreshness) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string id = newID(), token = newToken();
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(token.size(), 32u);
    EXPECT_TRUE(lowerHex(id)) << id;
    EXPECT_TRUE(lowerHex(token)) << token;
    // insert reports false for an id already in the set, so a repeat among the 200 fails; tokens
    // are checked for shape only.
    EXPECT_TRUE(seen.insert(id).second);
  }
}

TEST(Ids, ConstantTimeEqual) {
  std::string t = newToken();
  std::string changed = t;
  // The new digit surely differs and the length stays 32, so the bytes decide, not the sizes.
  changed.back() = changed.back() == '0' ? '1' : '0';
  EXPECT_TRUE(constantTimeEqual(t, t));
  EXPECT_FALSE(constantTimeEqual(t, changed));
  EXPECT_FALSE(constantTimeEqual(t, t.substr(0, 31)));
  EXPECT_FALSE(constantTimeEqual(t, ""));
  EXPECT_TRUE(constantTimeEqual("", ""));
}

TEST(Errors, UserMessageSurvivesWrapping) {
  Error user = Error::user("Add a SerpApi key in Settings first.");
  Error wrapped = user.wrap("search").wrap("job");
  // Each wrap puts its context in front, so the outermost, "job", comes first.
  EXPECT_EQ(wrapped.text(), "job: search: Add a SerpApi key in Settings first.");
  ASSERT_TRUE(wrapped.isUser());
  EXPECT_EQ(*wrapped.userMsg(), "Add a SerpApi key in Settings first.");

  // Wrapping keeps the errno's code but does not turn the error into a user one.
  Error plain = Error::fromErrno("open /x", ENOENT).wrap("read");
  EXPECT_FALSE(plain.isUser());
  EXPECT_EQ(plain.code(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(plain.text(), "read: open /x: no such file or directory");
}

}  // namespace
}  // namespace pemberlox
