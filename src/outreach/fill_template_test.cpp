/*
 * Checks fillTemplate against exact output. sureLead has every fact the placeholders draw on; the
 * tests change single fields of it, or start from an empty Lead, to reach the fallbacks and the
 * odd inputs. Between them they cover missing facts, the default body, values that look like
 * placeholders, text that must be copied as it is, and lower-casing outside ASCII.
 */
#include "outreach/fill_template.h"

#include <gtest/gtest.h>

#include "store/templates.h"

namespace pemberlox {
namespace {

Lead sureLead() {
  Lead l;
  l.name = "Aloha Clean";
  l.category = "Cleaning Service";
  l.address = "1 Kapiolani Blvd, Honolulu, HI 96814, USA";
  l.contactName = "Maria Lopez";
  l.contactConfidence = "high";
  return l;
}

TEST(FillTemplate, FillsEachPlaceholderAndFallsBackWhenAFactIsMissing) {
  const std::string text = "{first_name}|{business}|{category}|{city}";
  EXPECT_EQ(fillTemplate(text, sureLead()), "Maria|Aloha Clean|cleaning service|Honolulu");

  // Three placeholders have a fallback; {business} has none, so nothing stands between the first
  // two bars.
  Lead bare;
  EXPECT_EQ(fillTemplate(text, bare), "there||business|your area");

  Lead unsure = sureLead();
  // Low confidence is enough to turn "Maria" into "there", though contactName is still set. The
  // address below, with no part between street and state, yields no city.
  unsure.contactConfidence = "low";
  unsure.address = "12345 Ranch Rd, TX";
  EXPECT_EQ(fillTemplate(text, unsure), "there|Aloha Clean|cleaning service|your area");
}

TEST(FillTemplate, StarterBodyReadsNaturallyForALeadWithoutFacts) {
  Lead l;
  l.name = "Bob's Pipes";
  const std::string body = fillTemplate(kDefaultBody, l);
  // "business businesses" is expected: the category's fallback is put in front of the template's
  // own word.
  EXPECT_TRUE(
      body.starts_with("Hi there,\n\nI came across Bob's Pipes while looking at business "
                       "businesses in your area, and wanted to reach out."))
      << body;
  // The blanks meant for the user stay as they are.
  EXPECT_TRUE(body.ends_with("[Your name]\n[Your business]\n[Phone]  |  [Website]")) << body;
}

TEST(FillTemplate, InsertedValuesAreNeverReadAgain) {
  Lead l = sureLead();
  l.name = "{city} $& Co {first_name}";
  // Lower-casing turns this into "{business}", which spells a placeholder exactly, yet it must
  // come out as text and not as the name.
  l.category = "{BUSINESS}";
  EXPECT_EQ(fillTemplate("{business} in {city}: {category}", l),
            "{city} $& Co {first_name} in Honolulu: {business}");
}

TEST(FillTemplate, CopiesEverythingElseAsWritten) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"{First_Name} {name} {CITY}", "{First_Name} {name} {CITY}"},
      {"{{city}}", "{Honolulu}"},
      {"{city", "{city"},
      {"{ city}", "{ city}"},
      {"{", "{"},
      {"", ""},
      {"{first_name}{first_name}", "MariaMaria"},
      {"ends with {", "ends with {"},
      {"[Your name] \\1 $1 %s", "[Your name] \\1 $1 %s"},
  };
  // The lead has a value for every placeholder, so one filled by mistake would show up in the
  // result.
  for (const auto& c : cases) EXPECT_EQ(fillTemplate(c.text, sureLead()), c.want) << c.text;
}

TEST(FillTemplate, LowersTheCategoryBeyondAscii) {
  const struct {
    const char* category;
    const char* want;
  } cases[] = {
      {"Plumber", "plumber"},
      {"CAFÉ", "café"},
      {"ÉPICERIE FINE", "épicerie fine"},
      {"ΤΑΒΕΡΝΑ", "ταβερνα"},
      {"ПЕКАРНЯ", "пекарня"},
      {"İ", "i"},
      {"  Spaced  ", "  spaced  "},
      {"日本料理", "日本料理"},
      // The same one-to-one mapping the page's previews use: no final-sigma
      // form, no combining dot after an i, the full-width and Deseret capitals.
      {"İSTANBUL KEBAP", "istanbul kebap"},
      {"ΨΑΡΟΤΑΒΕΡΝΑ ΟΔΟΣ", "ψαροταβερνα οδοσ"},
      {"ＣＡＦＥ", "ｃａｆｅ"},
      {"𐐓𐐁", "𐐻𐐩"},
      {"BAR \xFF", "bar \xFF"},  // a stray byte stays as it is
  };
  for (const auto& c : cases) {
    // A new lead for each case, with nothing set but the category, and a template that is only its
    // placeholder: the result is the lowered category alone.
    Lead l;
    l.category = c.category;
    EXPECT_EQ(fillTemplate("{category}", l), c.want) << c.category;
  }
}

}  // namespace
}  // namespace pemberlox
