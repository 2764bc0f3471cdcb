#include "person/text.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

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
  // Bytes that are no character stay as they are, and blanks beside them still collapse.
  EXPECT_EQ(collapseBlanks("a\xE2\xC2\xA0 \xC2\x80\xA0\x85"), "a\xE2 \xC2\x80\xA0\x85");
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
  EXPECT_EQ(upperFirst("\xFF!"), "\xFF!");  // an invalid first byte stays
  // Nor is an overlong form a letter: these spell "a" in two, three and four
  // bytes, which toValidUtf8 would make U+FFFDs.
  for (std::string_view overlong : {"\xC1\xA1x", "\xE0\x81\xA1x", "\xF0\x80\x81\xA1x"})
    EXPECT_EQ(upperFirst(overlong), overlong);
  EXPECT_TRUE(equalFoldAscii("Principal", "PRINCIPAL"));
  EXPECT_FALSE(equalFoldAscii("Principal", "Principals"));
  EXPECT_TRUE(startsWithFoldAscii("At Lopez", "at "));
}

TEST(PersonText, CaseBeyondWesternScripts) {
  // Title words of Vietnamese, Ukrainian, Turkish and Georgian: lowered, then
  // their first letter raised again.
  struct Case {
    std::string_view in, lower, tidy;
  } cases[] = {
      {"\xE1\xBB\x90NG", "\xE1\xBB\x91ng", "\xE1\xBB\x90ng"},                                // ỐNG
      {"\xC4\x90\xE1\xBB\x90\x43", "\xC4\x91\xE1\xBB\x91\x63", "\xC4\x90\xE1\xBB\x91\x63"},  // ĐỐC
      {"\xD2\x90\xD0\x95\xD0\x9D", "\xD2\x91\xD0\xB5\xD0\xBD", "\xD2\x90\xD0\xB5\xD0\xBD"},  // ҐЕН
      // No language rules: İ lowers to i, and i raises to I.
      {"\xC4\xB0\xC5\x9ELETME", "i\xC5\x9Fletme", "I\xC5\x9Fletme"},  // İŞLETME
      // Georgian capitals lower to Mkhedruli, whose words start small.
      {"\xE1\xB2\x9B\xE1\xB2\x94", "\xE1\x83\x9B\xE1\x83\x94", "\xE1\x83\x9B\xE1\x83\x94"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerText(c.in), c.lower) << c.in;
    EXPECT_EQ(upperFirst(lowerText(c.in)), c.tidy) << c.in;
  }
}

TEST(PersonText, RaisedFirstLetterLowersBack) {
  // Whatever lowerText makes of a letter, upperFirst gives a capital that
  // lowerText takes back to it.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string letter;
    appendUtf8(letter, cp);
    const std::string lower = lowerText(letter);
    ASSERT_EQ(lowerText(upperFirst(lower)), lower) << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
}  // namespace pemberlox
