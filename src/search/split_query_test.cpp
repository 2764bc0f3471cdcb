// splitQuery and keywordPattern together, as a search text goes through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/keyword_pattern.h"
#include "search/split_query.h"

namespace pemberlox {
namespace {

// Feeds the kind that splitQuery returns, not the whole text, into keywordPattern, so a wrong
// split tends to show in the stems as well.
TEST(SplitQuery, KindPlaceAndStems) {
  struct Case {
    const char* text;
    const char* kind;
    const char* place;
    std::vector<std::string> stems;
  };
  // "in Austin" has nothing before its separator and "main street shops in" nothing after it, so
  // both stay whole with no place. In ",bakeries, Austin" the first comma starts the text and the
  // second is not tried. The stems leave out general words such as "best" and "shops", give a
  // repeated stem once, and keep short words like "bus" and "pies" uncut.
  const std::vector<Case> cases = {
      {"plumbers in Austin, TX", "plumbers", "Austin, TX", {"plumb"}},
      {"cleaning companies in Honolulu", "cleaning companies", "Honolulu", {"clean"}},
      {"best hair salons near me in Denver",
       "best hair salons near me",
       "Denver",
       {"hair", "salon"}},
      {"Auto Repair Shops in Portland in Oregon",
       "Auto Repair Shops in Portland",
       "Oregon",
       {"auto", "repair", "portland"}},
      {"tires, Fresno CA", "tires", "Fresno CA", {"tire"}},
      {"car wash at Boise", "car wash", "Boise", {"car", "wash"}},
      {"bus services in Reno", "bus services", "Reno", {"bus"}},
      {"roofers in Austin", "roofers", "Austin", {"roof"}},
      {"Plumbers IN Austin", "Plumbers", "Austin", {"plumb"}},
      {"bakeries", "bakeries", "", {"baker"}},
      {"in Austin", "in Austin", "", {"austin"}},
      // More of the same rules.
      {"  dentists   around   Salt Lake City  ", "dentists", "Salt Lake City", {"dentist"}},
      {"cafes near\tKailua", "cafes", "Kailua", {"cafe"}},
      {"main street shops in", "main street shops in", "", {"main", "street"}},
      {",bakeries, Austin", ",bakeries, Austin", "", {"baker", "austin"}},
      {"Bakeries Bakery-bakeries in Waco", "Bakeries Bakery-bakeries", "Waco", {"baker", "bakery"}},
      {"the best shops in Miami", "the best shops", "Miami", {}},
      {"Café & Bar in Hilo", "Café & Bar", "Hilo", {"caf", "bar"}},
      {"pies in Lima", "pies", "Lima", {"pies"}},
      {"skiing in Vail", "skiing", "Vail", {"skiing"}},
  };
  for (const auto& c : cases) {
    const QueryParts parts = splitQuery(c.text);
    EXPECT_EQ(parts.kind, c.kind) << c.text;
    EXPECT_EQ(parts.place, c.place) << c.text;
    // The vectors are compared element by element, so the order of the stems counts too.
    EXPECT_EQ(keywordPattern(parts.kind), c.stems) << c.text;
  }
}

// Stems are joined with "|" in the order given, and an empty list, as "the best shops" produces,
// gives an empty string.
TEST(SplitQuery, StemsJoinIntoOneAlternation) {
  EXPECT_EQ(keywordAlternation({"hair", "salon"}), "hair|salon");
  EXPECT_EQ(keywordAlternation({}), "");
}

}  // namespace
}  // namespace pemberlox
