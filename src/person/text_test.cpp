#include "person/text.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(PersonText, WhiteSpace) {
  // No-break space, em space, ideographic space and ASCII controls.
  EXPECT_EQ(trimSpace("\xC2\xA0 \t Maria Lopez\xE2\x80\x83\r\n\xE3\x80\x80"), "Maria Lopez");
  EXPECT_EQ(trimSpace(" \xC2\xA0 "), "");
  EXPECT_EQ(trimSpace("caf\xC3\xA9"), "caf\xC3\xA9");  // a multi-byte last letter stays whole
  const std::vector<std::string_view> want = {"Maria", "de", "Lopez"};
  EXPECT_EQ(splitFields(" Maria\xC2\xA0"
                        "de\t\nLopez "),
            want);
  EXPECT_TRUE(splitFields(" \xE2\x80\x83 ").empty());
  // Only blanks collapse; line breaks and other spaces stay.
  EXPECT_EQ(collapseBlanks("a \t\xC2\xA0 b\n\nc"), "a b\n\nc");
}

TEST(PersonText, Case) {
  EXPECT_EQ(lowerText("PROPRI\xC3\x89TAIRE \xC5\x81\xC3\x93"
                      "D\xC5\xB9 \xCE\x94\xD0\x96"),
            "propri\xC3\xA9taire \xC5\x82\xC3\xB3"
            "d\xC5\xBA \xCE\xB4\xD0\xB6");
  EXPECT_EQ(lowerText("\xFF\xC3"), "\xFF\xC3");  // invalid bytes pass through
  EXPECT_EQ(upperFirst("\xC3\xA9"
                       "cole"),
            "\xC3\x89"
            "cole");
  EXPECT_EQ(upperFirst("\xC5\x82\xC3\xB3"
                       "dz"),
            "\xC5\x81\xC3\xB3"
            "dz");
  EXPECT_EQ(upperFirst("owner"), "Owner");
  EXPECT_EQ(upperFirst("&"), "&");
  EXPECT_TRUE(equalFoldAscii("Principal", "PRINCIPAL"));
  EXPECT_FALSE(equalFoldAscii("Principal", "Principals"));
  EXPECT_TRUE(startsWithFoldAscii("At Lopez", "at "));
}

}  // namespace
}  // namespace pemberlox
