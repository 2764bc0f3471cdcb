/*
 * Checks which names and titles sentences about a business yield, and which sentences must yield
 * none. The pure helpers are called directly, with a fixed word list where they need the business.
 * Whole scans go through story(), which builds a fresh finder, notes full names, scans the lines
 * and turns the candidates into an ordered list. Names must be noted before the scan, since a lone
 * first name is resolved only against those already seen.
 */
#include "person/story_statements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "person/person_finder.h"

namespace pemberlox {
namespace {

using ::testing::ElementsAre;

constexpr const char* kPage = "https://lopezplumbing.com/about";

// The part of a candidate that the tables state. Comparing whole vectors of these makes count,
// order, name and title all matter.
struct Found {
  std::string name, title;
  bool operator==(const Found&) const = default;
};
// Lets GoogleTest print a mismatch as "Maria Lopez|Owner" rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.name << "|" << f.title;
}

const std::vector<std::string>& biz() {
  static const std::vector<std::string> words = {"lopez", "plumbing", "lopezplumbing"};
  return words;
}

// What the story of Lopez Plumbing's site gives, in the order first offered.
// `seenLines` stand for the rest of the site's text.
std::vector<Found> story(const std::vector<std::string>& lines,
                         const std::vector<std::string>& seenLines = {}, bool seenOnly = false) {
  personFinder f = newPersonFinder("Lopez Plumbing", "https://lopezplumbing.com/", {});
  f.noteNames(seenLines);
  // With `seenOnly` the scanned lines must not vouch for themselves: noting them here would put
  // their own names among the seen ones, and the check could never refuse any.
  f.noteNames(seenOnly ? std::vector<std::string>{} : lines);
  f.scanStory(lines, kPage, seenOnly);
  std::vector<Found> out(f.cands.size());
  for (const auto& [key, c] : f.cands) {
    EXPECT_EQ(c.weight, kStoryWeight);
    // `order` counts from 1, so it gives each candidate its slot whatever order the map is walked
    // in.
    out[c.order - 1] = {c.person.name, c.person.title};
  }
  return out;
}

TEST(Sentences, FullStopsBeforeCapitalsEndSentences) {
  // "Dr." and "A." are held back as abbreviations, while the stops in "M.D.," have no blank after
  // them. "Call us?" comes from the remainder after the loop, as no capital follows it.
  EXPECT_THAT(
      sentences("Dr. Maria A. Lopez, M.D., FAAP is here. She began in 1990! Call us?"),
      ElementsAre("Dr. Maria A. Lopez, M.D., FAAP is here.", "She began in 1990!", "Call us?"));
  EXPECT_THAT(sentences("Visit lopezplumbing.com today. it stays one"),
              ElementsAre("Visit lopezplumbing.com today. it stays one"));
  EXPECT_THAT(sentences(""), ElementsAre());
}

// Only the text before the verb is searched for the business, so "Rivera Drains was acquired by
// Lopez Plumbing" fails although the name appears later. "We acquired" lacks the passive form, and
// "under new ownership" needs no name at all.
TEST(SaysSold, TheBusinessNamedBeforeTheVerb) {
  struct Case {
    const char* sentence;
    bool sold;
  } cases[] = {
      {"Lopez Plumbing was acquired in the late 2004 by Acme.", true},
      {"In 2019 the company was sold to its employees.", true},
      {"Lopez Plumbing has been purchased by the Smith family", true},
      {"We are now under new ownership!", true},
      {"In 2010 we acquired Rivera Drains.", false},
      {"Rivera Drains was acquired by Lopez Plumbing.", false},
      {"Parts were bought in bulk.", false},
      {"Lopez Plumbing was founded in 1990.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(saysSold(c.sentence, biz()), c.sold) << c.sentence;
}

// "practice," passes because a self noun may carry one extra character. "The Lopez Plumbing &
// Heating Co. in Austin" loses "The" and is read up to "Co.", whose full stop ends the name.
// "working" is in lower case, so that run is empty and the later name is never reached.
TEST(NamesThisBusiness, NameOrSelfReferenceRightAfterTheVerb) {
  struct Case {
    const char* object;
    bool named;
  } cases[] = {
      {"Lopez Plumbing in 1990.", true}, {"the company in 2003", true},
      {"the practice, which", true},     {"The Lopez Plumbing & Heating Co. in Austin", true},
      {"Rivera Drains in 1990", false},  {"working for Lopez Plumbing in 1984", false},
      {"a bakery next door", false},     {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(namesThisBusiness(c.object, biz()), c.named) << c.object;
}

// In the John Howard row "started" matches too, but its object begins with "working" and is
// refused; the title comes from "became President" alone.
TEST(ScanStory, WhoFoundedOpenedOwnsOrLeadsThisBusiness) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Found> want;
  } cases[] = {
      {"founded", {"Maria Lopez founded Lopez Plumbing in 1990."}, {{"Maria Lopez", "Founder"}}},
      {"co-founded", {"Maria Lopez co-founded the company."}, {{"Maria Lopez", "Co-founder"}}},
      {"opened, after a first clause",
       {"Dr. Maria Lopez has been a plumber for years and opened Lopez Plumbing in 2003."},
       {{"Maria Lopez", "Owner"}}},
      {"owns", {"Maria Lopez owns Lopez Plumbing."}, {{"Maria Lopez", "Owner"}}},
      {"an aside before the verb",
       {"Tim Ruiz, who began in his father's shop at 13, founded Lopez Plumbing in Austin."},
       {{"Tim Ruiz", "Founder"}}},
      {"became president",
       {"John Howard, Tim's nephew, started working for Lopez Plumbing in 1984 and became "
        "President of the company in 1999."},
       {{"John Howard", "President"}}},
      {"is the owner, after credentials",
       {"Maria A. Lopez, M.D., FAAP is a board certified plumber and is the owner of Lopez "
        "Plumbing."},
       {{"Maria A. Lopez", "Owner"}}},
      {"a title of the page's own with a role",
       {"Maria Lopez, Master Plumber and Owner"},
       {{"Maria Lopez", "Master Plumber and Owner"}}},
      {"a first name that one full name on the site explains",
       {"Born in Austin, Maria Lopez learned the trade early.", "Maria founded Lopez Plumbing."},
       {{"Maria Lopez", "Founder"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(story(c.lines), c.want) << c.what;
}

// The rows fail at different guards: the object or firm after the role, the quotation mark before
// the name, the name check, the lookup of a lone first name, or the letter that follows "Owner" in
// "Owners".
TEST(ScanStory, NothingForOtherBusinessesCustomersOrUncheckedNames) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  } cases[] = {
      {"founder of another business", {"Maria Lopez founded Rivera Drains in 1990."}},
      {"owner of another business", {"Maria Lopez is the owner of Rivera Drains."}},
      {"a customer's work, not a founding", {"Maria Lopez started working with us in 2019."}},
      {"a customer's testimonial", {"\"Great work!\" — Maria Lopez, Homeowner and Owner"}},
      {"a business word in the name", {"Austin Plumbing founded Lopez Plumbing in 1990."}},
      {"a first name no full name explains", {"Maria founded Lopez Plumbing."}},
      {"a first name two full names share",
       {"Maria Lopez and Maria Ruiz work here.", "Maria founded Lopez Plumbing."}},
      {"a past owner", {"Maria Lopez was the owner of Lopez Plumbing."}},
      {"a role word that goes on", {"Maria Lopez became Owners Association chair."}},
  };
  for (const Case& c : cases) EXPECT_EQ(story(c.lines), std::vector<Found>{}) << c.what;
}

// A page's description counts only for names the site's text shows too: a
// summary written for search engines may misspell them.
TEST(ScanStory, DescriptionNamesMustBeSeenInTheText) {
  const std::vector<std::string> description = {"Dr. Maria Lopes opened Lopez Plumbing in 2003."};
  // A subject of two words passes the name check without having been seen, so only the `seenOnly`
  // lookup can refuse "Maria Lopes" here.
  EXPECT_EQ(story(description, {"Meet Maria Lopez"}, true), std::vector<Found>{});
  EXPECT_EQ(story(description, {"Meet Maria Lopes"}, true),
            (std::vector<Found>{{"Maria Lopes", "Owner"}}));
}

}  // namespace
}  // namespace pemberlox
