/*
 * Checks the two confidence rules with tables of cases: one for a person just found, one for a
 * stored lead whose confidence may be missing or invalid. Each row is traced by its inputs, so a
 * failure names its case.
 */
#include "store/confidence.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(Confidence, FoundConfidence) {
  EXPECT_EQ(foundConfidence(nullptr), "");
  struct Case {
    // Rows list the name first and the title second; a title of only wide spaces must count as no
    // title.
    Person p;
    std::string want;
  } cases[] = {
      {{"", "Owner", "https://a.example/"}, ""},   {{" \t\n", "Owner", ""}, ""},
      {{"\xC2\xA0\xE2\x80\x83", "Owner", ""}, ""},  // no-break space, em space
      {{"Maria Lopez", "Owner", ""}, "high"},      {{"Maria Lopez", "", ""}, "low"},
      {{"Maria Lopez", "  \xC2\xA0", ""}, "low"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.p.name + "/" + c.p.title);
    EXPECT_EQ(foundConfidence(&c.p), c.want);
  }
}

// The rows follow the order of the rules: a blank name beats everything, then an exact "high" or
// "low" is kept, then the source decides, then the title. "medium" and "HIGH" are not valid
// values, so those rows are judged afresh.
TEST(Confidence, NormConfidence) {
  struct Case {
    std::string name, title, source, confidence, want;
  } cases[] = {
      {"", "Owner", "manual", "high", ""},  // no contact, no confidence
      {"  ", "", "", "low", ""},
      {"Maria Lopez", "", "", "high", "high"},  // a valid value is kept
      {"Maria Lopez", "Owner", "https://a.example/", "low", "low"},
      {"Maria Lopez", "", "manual", "", "high"},
      {"Maria Lopez", "", "manual", "medium", "high"},
      {"Maria Lopez", "", "https://a.example/about", "", "low"},
      {"Maria Lopez", "Owner", "https://a.example/about", "HIGH", "high"},
      {"Maria Lopez", "", "Manual", "", "low"},  // only the exact word marks a typed contact
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + "/" + c.title + "/" + c.source + "/" + c.confidence);
    Lead l;
    l.contactName = c.name;
    l.contactTitle = c.title;
    l.contactSource = c.source;
    l.contactConfidence = c.confidence;
    EXPECT_EQ(normConfidence(l), c.want);
  }
}

}  // namespace
}  // namespace pemberlox
