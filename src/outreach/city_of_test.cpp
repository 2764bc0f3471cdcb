#include "outreach/city_of.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(CityOf, TakesTheLastPartThatIsNoStateZipOrCountry) {
  const struct {
    const char* address;
    const char* city;
  } cases[] = {
      {"123 Main St, Austin, TX 78701, USA", "Austin"},
      {"Austin, tx", "Austin"},
      {"12345 Ranch Rd, TX", ""},
      {"123 Main St", "123 Main St"},
      {"", ""},
      {" , ,", ""},
      // ZIP+4, a state code glued to its ZIP, a part that begins with a ZIP.
      {"1 Elm St, Springfield, IL 62701-1234", "Springfield"},
      {"1 Elm St, Springfield, IL62701", "Springfield"},
      {"1 Elm St, Springfield, 62701 IL", "Springfield"},
      // The country in any letter case, with no-break spaces around the parts.
      {"9 Rue X,\u00a0Paris\u00a0, United States", "Paris"},
      {"5 Bay Rd, Honolulu, HI, usa", "Honolulu"},
      // Two letters with more than five digits, or four digits after the hyphen
      // missing, are no state code and stay.
      {"Somewhere, AB 123456", "AB 123456"},
      {"Somewhere, AB 12345-12", "AB 12345-12"},
      // Three letters are no state code; two letters and one digit count as one.
      {"10 Downing St, London, SWA", "SWA"},
      {"10 Downing St, London, SW1", "London"},
      // Non-ASCII letters are no state code.
      {"Hauptstr. 1, München, ÜB", "ÜB"},
  };
  for (const auto& c : cases) EXPECT_EQ(cityOf(c.address), c.city) << c.address;
}

}  // namespace
}  // namespace pemberlox
