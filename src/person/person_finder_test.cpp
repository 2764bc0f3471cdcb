/*
 * Feeds sightings straight into a finder with add and then reads cands or asks best for the
 * winner. No page scanner runs here, so a failure points at merging, ranking or the set-up of the
 * finder. The tests of merging and ranking start from a default finder without business words,
 * while the first and last tests build theirs with newPersonFinder because they check what it
 * takes from name, address and e-mails.
 */
#include "person/person_finder.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(PersonFinder, NewFinderTakesBusinessWordsAndLocalParts) {
  const personFinder f =
      newPersonFinder("Lopez Plumbing LLC", "https://www.lopezplumbing.com/",
                      {"Maria@lopezplumbing.com", "@nolocal.com", "noat", "a@b@c.com"});
  EXPECT_EQ(f.biz, (std::vector<std::string>{"lopez", "plumbing", "lopezplumbing"}));
  EXPECT_EQ(f.locals, (std::vector<std::string>{"Maria", "a"}));
  EXPECT_TRUE(f.cands.empty());
  EXPECT_EQ(f.n, 0);
  EXPECT_FALSE(f.best().has_value());
}

TEST(PersonFinder, AddMergesSightingsByKey) {
  personFinder f;
  f.add("Maria Lopez", "co-founder", "https://a.example/", kTextWeight);
  // The doubled space and the other letter case must still lead to the key "maria lopez";
  // otherwise a second candidate would appear and split the count.
  f.add("maria  LOPEZ", "OWNER", "https://a.example/about", kTextWeight);
  f.add("Maria Lopez", "office manager", "https://a.example/team", kStructuredWeight);
  ASSERT_EQ(f.cands.size(), 1u);
  const personCand& c = f.cands.at("maria lopez");
  // Name and source of the first sighting, the best title, the highest weight.
  EXPECT_EQ(c.person.name, "Maria Lopez");
  EXPECT_EQ(c.person.source, "https://a.example/");
  EXPECT_EQ(c.person.title, "Owner");
  EXPECT_EQ(c.prio, 4);
  EXPECT_EQ(c.weight, kStructuredWeight);
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(c.order, 1);
}

TEST(PersonFinder, AnEmptyTitleTakesAnyTitle) {
  personFinder f;
  f.add("Maria Lopez", "", "https://a.example/", kStructuredWeight);
  f.add("Maria Lopez", "Bookkeeper", "https://a.example/team", kTextWeight);
  f.add("Maria Lopez", "Receptionist", "https://a.example/team", kTextWeight);  // same prio
  EXPECT_EQ(f.cands.at("maria lopez").person.title, "Bookkeeper");
  // Title and weight are kept apart: the title came with a weight of 2, yet the 3 of the untitled
  // sighting stays.
  EXPECT_EQ(f.cands.at("maria lopez").weight, kStructuredWeight);
}

TEST(PersonFinder, BestRanksByPrioWeightCountOrder) {
  struct Offer {
    std::string name, title;
    int weight;
  };
  struct Case {
    std::string what;
    std::vector<Offer> offers;
    std::string want;
  } cases[] = {
      {"an owner in text beats a founder in structured data",
       {{"Ana Ruiz", "Founder", 3}, {"Maria Lopez", "Owner", 2}},
       "Maria Lopez"},
      {"same priority: structured data first",
       {{"Ana Ruiz", "Owner", 2}, {"Maria Lopez", "Owner", 3}},
       "Maria Lopez"},
      {"same priority and weight: seen more often",
       {{"Ana Ruiz", "Owner", 2}, {"Maria Lopez", "Owner", 2}, {"Maria Lopez", "Owner", 2}},
       "Maria Lopez"},
      {"all equal: seen first",
       {{"Ana Ruiz", "Owner", 2}, {"Maria Lopez", "Owner", 2}},
       "Ana Ruiz"},
      {"a title beats none",
       {{"Ana Ruiz", "", 3}, {"Maria Lopez", "Office Manager", 2}},
       "Maria Lopez"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    personFinder f;
    // Ana Ruiz is offered first in each case, so she wins only where everything else ties; a best
    // that just took the first candidate would fail the other four.
    for (const Offer& o : c.offers) f.add(o.name, o.title, "https://a.example/", o.weight);
    ASSERT_TRUE(f.best().has_value());
    EXPECT_EQ(f.best()->name, c.want);
  }
}

TEST(PersonFinder, IsBusinessName) {
  const personFinder f = newPersonFinder("Acme Lopez Roofing", "https://acmeroofs.com", {});
  EXPECT_TRUE(f.isBusinessName("Acme Lopez"));
  EXPECT_TRUE(f.isBusinessName("ACME ROOFING"));
  // "Lopez" alone is one shared word, one short of the two required, so an owner who shares the
  // firm's surname still counts as a person.
  EXPECT_FALSE(f.isBusinessName("Maria Lopez"));
  EXPECT_FALSE(f.isBusinessName("Maria Smith"));
}

}  // namespace
}  // namespace pemberlox
