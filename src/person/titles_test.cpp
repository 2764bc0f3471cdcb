/*
 * Checks the uniform spelling that tidyTitle gives and the rank that rolePrio gives, each with a
 * table of titles.
 */
#include "person/titles.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

// In "owner--founder" the empty middle part keeps both hyphens, and "founder" stays small because
// it is not the first part. "Vice-President" keeps its second capital, as "president" is not among
// the words that stay lower case.
TEST(TidyTitle, UniformCase) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"OWNER & OPERATOR", "Owner & Operator"},
      {"co-founder and ceo", "Co-founder and CEO"},
      {"owner/operator", "Owner/Operator"},
      {"owner-operator", "Owner-operator"},
      {"general manager of", "General Manager of"},
      {"  PRESIDENT \xC2\xA0 &\tceo ", "President & CEO"},
      {"Co-Owner", "Co-owner"},
      {"ceo/founder", "CEO/Founder"},
      {"founder / owner", "Founder / Owner"},
      {"vice-president at", "Vice-President at"},
      {"owner--founder", "Owner--founder"},
      {"PROPRI\xC3\x89TAIRE", "Propri\xC3\xA9taire"},
      {"\xC3\xA9"
       "ducatrice",
       "\xC3\x89"
       "ducatrice"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(tidyTitle(c.in), c.want);
  }
}

// Ranks go by contained text, so "Vice President" gets 4 through "president". The order of the
// rows decides titles with two matches: "Managing Director" gets 2 before plain "director" could
// give it 1.
TEST(RolePrio, Ranks) {
  struct Case {
    std::string title;
    int want;
  } cases[] = {
      {"Vice President", 4},
      {"Owner", 4},
      {"Proprietor", 4},
      {"CEO", 4},
      {"Chief Executive", 4},
      {"Principal", 4},
      {"Managing Partner", 4},
      {"Founder & CEO", 4},
      {"Owner & General Manager", 4},
      {"Co-founder", 3},
      {"Managing Director", 2},
      {"General Manager", 2},
      {"Office Manager", 1},
      {"Director of Sales", 1},
      {"Marketing", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(rolePrio(c.title), c.want);
  }
}

}  // namespace
}  // namespace pemberlox
