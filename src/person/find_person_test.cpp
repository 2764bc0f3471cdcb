#include "person/find_person.h"

#include <gtest/gtest.h>

#include "person/page_lines.h"
#include "person/person_finder.h"
#include "store/confidence.h"

namespace pemberlox {
namespace {

constexpr const char* kHome = "https://lopezplumbing.com/";
constexpr const char* kAbout = "https://lopezplumbing.com/about-us";
constexpr const char* kTeam = "https://lopezplumbing.com/team";

std::string page(const std::string& inner) {
  return "<!DOCTYPE html><html><head><title>Lopez Plumbing</title></head><body><header><nav>"
         "<a href=\"/\">Home</a><a href=\"/about-us\">About Us</a></nav></header><main>" +
         inner +
         "</main><footer><p>&copy; 2024 Lopez Plumbing. All rights reserved.</p>"
         "</footer></body></html>";
}

std::optional<Person> find(const std::vector<sitePage>& pages,
                           const std::vector<std::string>& emails = {}) {
  return FindPerson("Lopez Plumbing LLC", kHome, emails, pages);
}

TEST(FindPerson, NoPagesOrNobodyGivesNone) {
  EXPECT_FALSE(find({}).has_value());
  EXPECT_FALSE(find({{kHome, page("<h1>Fast, friendly plumbers</h1><p>Call today!</p>")}}));
  EXPECT_FALSE(find({{kHome, ""}, {kAbout, "<script type=\"application/ld+json\">{oops"}}));
}

TEST(FindPerson, OwnerOnAboutPageAgainstCoFounderOnHomePage) {
  const std::vector<sitePage> pages = {
      {kHome, page("<p>Maria Lopez, Co-founder</p>")},
      {kAbout, page("<h2>Our story</h2><p>Maria Lopez, Owner</p>")},
  };
  const std::optional<Person> p = find(pages);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  EXPECT_EQ(p->title, "Owner");
  EXPECT_EQ(p->source, kHome);  // first seen there

  personFinder f = newPersonFinder("Lopez Plumbing LLC", kHome, {});
  for (const sitePage& sp : pages) f.scanText(pageLines(sp.body), sp.url);
  EXPECT_EQ(f.cands.at("maria lopez").count, 2);
}

TEST(FindPerson, TwoOwnersSeenOnceEach) {
  // On different pages the earlier page wins; on one page the earlier line.
  std::optional<Person> p =
      find({{kHome, page("<p>Ana Ruiz, Owner</p>")}, {kAbout, page("<p>Maria Lopez, Owner</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  p = find({{kAbout, page("<p>Maria Lopez, Owner</p><p>Ana Ruiz, Owner</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
}

TEST(FindPerson, StructuredDataAndTextTogether) {
  const std::string ld =
      "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
      "\"@type\":\"Plumber\",\"name\":\"Lopez Plumbing\",\"founder\":{\"@type\":\"Person\","
      "\"name\":\"Ana Ruiz\"},\"employee\":{\"@type\":\"Person\",\"name\":\"Eva Diaz\"}}</script>";
  // An owner named only in text outranks a founder in structured data.
  std::optional<Person> p =
      find({{kHome, page(ld)}, {kTeam, page("<ul><li>Maria Lopez</li><li>Owner</li></ul>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  EXPECT_EQ(p->source, kTeam);
  EXPECT_EQ(foundConfidence(&*p), "high");

  // Alone, the founder wins over the untitled employee.
  p = find({{kHome, page(ld)}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  EXPECT_EQ(p->title, "Founder");
}

TEST(FindPerson, AnEmployeeWithoutTitleIsALowConfidenceContact) {
  const std::string ld =
      "<script type=\"application/ld+json\">{\"@type\":\"Plumber\",\"employees\":[{\"@type\":"
      "\"Person\",\"name\":\"Eva Diaz\"}]}</script>";
  const std::optional<Person> p = find({{kTeam, page(ld + "<p>Eva Diaz answers the phone.</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Eva Diaz");
  EXPECT_EQ(p->title, "");
  EXPECT_EQ(foundConfidence(&*p), "low");
}

TEST(FindPerson, EmailAddressesVouchForUnknownNames) {
  const std::vector<sitePage> pages = {{kAbout, page("<p>Radomir Cortes, Owner</p>")}};
  EXPECT_FALSE(find(pages, {"info@lopezplumbing.com"}).has_value());
  const std::optional<Person> p =
      find(pages, {"info@lopezplumbing.com", "rcortes@lopezplumbing.com"});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Radomir Cortes");
}

TEST(FindPerson, CustomersWordsAreNoStatements) {
  const std::optional<Person> p = find(
      {{kHome, page("<div class=\"elementor-testimonial\"><div class=\"text\">Fixed it fast.</div>"
                    "<cite>Eva Diaz, Owner of Diaz Bakery</cite></div>"
                    "<blockquote>Great! Ana Ruiz, CEO</blockquote>"
                    "<p>“Five stars” — Rosa Vega, Owner</p>"
                    "<p>Owned and operated by Maria Lopez since 1990</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  EXPECT_EQ(p->title, "Owner");
}

}  // namespace
}  // namespace pemberlox
