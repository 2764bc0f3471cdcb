/*
 * Checks FindPerson from outside on small invented sites: a test builds pages as URL and body
 * pairs, runs the search and compares the person that comes out, or expects none. page() puts the
 * same header and footer around a fragment, and find() fixes the business name and start URL, so a
 * case shows only what it is about. Cases with another business call FindPerson directly. The
 * tests share nothing but constants and these two helpers, so their order does not matter.
 */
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

// The title and footer repeat the business name, so a wrapped page also offers "Lopez Plumbing" to
// the search, which must not return it as a person.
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
  // An empty body, and a script that is neither closed nor valid JSON, must end in no person.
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
  // Both sightings merge under one key in personFinder::add: the higher role replaces the title,
  // while the source stays as set when the candidate was created.
  EXPECT_EQ(p->title, "Owner");
  EXPECT_EQ(p->source, kHome);  // first seen there

  // FindPerson does not return the count, so the pages are scanned again by hand: one statement on
  // each page makes 2.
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
  // The winner of the first case now stands second and loses, although that name comes first in
  // the alphabet, so only the order of sighting decides.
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
  // Each list item becomes a line of its own in pageLines, so the name has to be paired with the
  // role on the next line.
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  EXPECT_EQ(p->source, kTeam);
  EXPECT_EQ(foundConfidence(&*p), "high");

  // Alone, the founder wins over the untitled employee.
  p = find({{kHome, page(ld)}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  // The record gives no job title; this one comes from the key "founder" that holds the person.
  EXPECT_EQ(p->title, "Founder");
}

TEST(FindPerson, AnEmployeeWithoutTitleIsALowConfidenceContact) {
  const std::string ld =
      "<script type=\"application/ld+json\">{\"@type\":\"Plumber\",\"employees\":[{\"@type\":"
      "\"Person\",\"name\":\"Eva Diaz\"}]}</script>";
  // The sentence after the record repeats the name without a role, so the title stays empty and
  // the confidence low.
  const std::optional<Person> p = find({{kTeam, page(ld + "<p>Eva Diaz answers the phone.</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Eva Diaz");
  EXPECT_EQ(p->title, "");
  EXPECT_EQ(foundConfidence(&*p), "low");
}

TEST(FindPerson, EmailAddressesVouchForUnknownNames) {
  const std::vector<sitePage> pages = {{kAbout, page("<p>Radomir Cortes, Owner</p>")}};
  // "radomir" is no known first name and "info" is not made from the name, so validName drops the
  // first word and refuses the single one left.
  EXPECT_FALSE(find(pages, {"info@lopezplumbing.com"}).has_value());
  // "rcortes" is the first letter plus the surname, which emailMatches accepts in place of a known
  // first name.
  const std::optional<Person> p =
      find(pages, {"info@lopezplumbing.com", "rcortes@lopezplumbing.com"});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Radomir Cortes");
}

TEST(FindPerson, CustomersWordsAreNoStatements) {
  // pageLines removes the blockquote whole, but the testimonial only up to its first closing div
  // tag. The cite line therefore survives, like the quoted paragraph, and both must be refused
  // when statements are read.
  const std::optional<Person> p = find(
      {{kHome, page("<div class=\"elementor-testimonial\"><div class=\"text\">Fixed it fast.</div>"
                    "<cite>Eva Diaz, Owner of Diaz Bakery</cite></div>"
                    "<blockquote>Great! Ana Ruiz, CEO</blockquote>"
                    "<p>“Five stars” — Rosa Vega, Owner</p>"
                    "<p>Owned and operated by Maria Lopez since 1990</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
  // The title is derived from "Owned and operated by"; the page does not put the word Owner beside
  // this name.
  EXPECT_EQ(p->title, "Owner");
}

// The story, the page head and the business's own name are read only when
// the usual statements and structured data name no one.
TEST(FindPerson, FurtherSignalsOnlyWhenNobodyElse) {
  const std::string story = "<p>Ana Ruiz founded Lopez Plumbing in 2001.</p>";
  auto p = find({{kHome, page(story)}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  EXPECT_EQ(p->title, "Founder");

  // The story stays on the earlier page, so page order does not explain the change of winner.
  p = find({{kHome, page(story)}, {kAbout, page("<p>Maria Lopez, Office Manager</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");  // a statement, however low its role, comes first
}

TEST(FindPerson, DescriptionAndTitleOfTheHomePage) {
  // page() has a fixed title and no description, so this test writes its own head.
  const std::string head =
      "<html><head><title>Austin Plumber - Lopez Plumbing</title><meta name=\"description\" "
      "content=\"Matt Ruiz opened Lopez Plumbing in 2003.\"></head><body>";
  auto p = find({{kHome, head + "<h2>Matt Ruiz</h2><p>Licensed since 1999.</p></body></html>"}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Matt Ruiz");
  // "opened" gives Owner here, while "founded" in the test above gives Founder.
  EXPECT_EQ(p->title, "Owner");
  // Named only in the description: not trusted.
  EXPECT_FALSE(find({{kHome, head + "<p>Licensed since 1999.</p></body></html>"}}).has_value());

  p = FindPerson("Ruiz Family Dentistry", "https://ruizdental.com/", {},
                 {{"https://ruizdental.com/",
                   "<title>Austin Dentist | Dr. Ana Ruiz</title><h1>Dr. Ana Ruiz</h1>"}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  // The page states no role, so the profession serves as title, and "Dr." is left out of the name.
  EXPECT_EQ(p->title, "Dentist");
}

TEST(FindPerson, PractitionerTheBusinessIsNamedAfter) {
  const std::string site = "https://haleylaw.com/";
  auto p = FindPerson("William H. Haley, Attorney at Law", site, {},
                      {{site, "<h1>William H. Haley</h1><p>Wills and estates.</p>"}});
  ASSERT_TRUE(p.has_value());
  // Three words are within validName's limit of four, and the middle initial keeps its period.
  EXPECT_EQ(p->name, "William H. Haley");
  EXPECT_EQ(p->title, "Attorney");
  // The site must name the person too.
  EXPECT_FALSE(FindPerson("William H. Haley, Attorney at Law", site, {},
                          {{site, "<h1>Wills and estates</h1>"}}));
}

// Founders of a business the site says was sold are its history, whichever
// signal named them; an owner today still counts.
TEST(FindPerson, FoundersOfASoldBusinessAreNotTheContact) {
  const std::string sold = "<p>Lopez Plumbing was acquired in 2004.</p>";
  // The sale is told on a later page than the founders, so they can be ruled out only after the
  // whole site is read.
  EXPECT_FALSE(find({{kHome, page("<p>The company was founded by Maria Lopez and Ana Ruiz.</p>")},
                     {kAbout, page(sold)}}));
  EXPECT_FALSE(find({{kHome, page("<p>Maria Lopez founded Lopez Plumbing.</p>" + sold)}}));
  auto p = find({{kHome, page("<p>Maria Lopez founded Lopez Plumbing.</p>" + sold +
                              "<p>Ana Ruiz, Owner</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Ana Ruiz");
  // Here the business is the buyer, so the word "acquired" alone must not remove the founder.
  p = find({{kHome, page("<p>The company was founded by Maria Lopez.</p>"
                         "<p>In 2010 we acquired Rivera Drains.</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "Maria Lopez");
}

// A paragraph too long for a statement line still tells the story.
TEST(FindPerson, StoryInALongParagraph) {
  // 700 bytes put the paragraph above kMaxLineBytes (599) but well below kMaxParagraphBytes
  // (4000), so only a reading with the larger limit keeps it.
  const std::string filler(700, 'x');
  auto p = find({{kAbout, page("<p>We fix pipes " + filler +
                               ". John Howard became President of the company in 1999.</p>")}});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->name, "John Howard");
  EXPECT_EQ(p->title, "President");
}

}  // namespace
}  // namespace pemberlox
