/*
 * Runs page lines through personFinder::scanText and compares the candidates left in the finder
 * with the expected name, title and number of sightings. The helper scan builds a fresh finder for
 * one fixed business, so the words "lopez" and "plumbing" decide which "of" or "at" tails and
 * second titles are accepted. The tables go through the kinds of statement, on one line and over
 * neighbouring lines. Further tests call the guards directly, so that a broken guard shows up
 * apart from the patterns that use it.
 */
#include "person/statements.h"

#include <gtest/gtest.h>

#include "person/person_finder.h"

namespace pemberlox {
namespace {

constexpr const char* kPage = "https://lopezplumbing.com/about";

// The count is part of the comparison, so a statement that two patterns pick up, or that one stops
// picking up, changes the result even when name and title stay the same.
struct Found {
  std::string name, title;
  int count;
  bool operator==(const Found&) const = default;
};
// GoogleTest finds this through the namespace of Found and prints readable candidates when a
// comparison fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Found& f) {
  return os << f.name << "|" << f.title << "|" << f.count;
}

// Every candidate the lines give on the site of Lopez Plumbing, in order.
std::vector<Found> scan(const std::vector<std::string>& lines,
                        const std::vector<std::string>& emails = {}) {
  // The e-mail addresses matter only for names the strict check would otherwise refuse; by default
  // there are none.
  personFinder f = newPersonFinder("Lopez Plumbing", "https://lopezplumbing.com/", emails);
  f.scanText(lines, kPage);
  std::vector<Found> out(f.cands.size());
  // An unordered map has no useful order, so each candidate is put back by its order number. These
  // run from 1 to the number of candidates, which keeps the index inside `out`.
  for (const auto& [key, c] : f.cands) {
    EXPECT_EQ(c.weight, kTextWeight);
    EXPECT_EQ(c.person.source, kPage);
    out[c.order - 1] = {c.person.name, c.person.title, c.count};
  }
  return out;
}

using F = std::vector<Found>;

// Titles are expected in the form the finder stores, not as the page writes them: "co-founder &
// CEO" becomes "Co-founder & CEO". For founders, a year from 1800 to 2015 anywhere after the name
// drops the statement, so 2012 gives nothing while 2016 passes. "Owned by" skips that test, so
// "since 1990" still gives an owner.
TEST(ScanText, StatementsOnOneLine) {
  struct Case {
    std::string line;
    F want;
  } cases[] = {
      // 1. Name, separator, role.
      {"Maria Lopez, Owner", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez – Owner/Operator", {{"Maria Lopez", "Owner/Operator", 1}}},
      {"Maria Lopez | co-founder & CEO", {{"Maria Lopez", "Co-founder & CEO", 1}}},
      {"Maria Lopez: the President", {{"Maria Lopez", "President", 1}}},
      {"Maria Lopez , Owner & Operator since 2001", {{"Maria Lopez", "Owner & Operator", 1}}},
      // 2. Role in brackets.
      {"Maria Lopez (Co-Owner)", {{"Maria Lopez", "Co-owner", 1}}},
      {"Maria Lopez ( office manager )", {{"Maria Lopez", "Office Manager", 1}}},
      // 3. Name is the role.
      {"Maria Lopez is the proud owner of Lopez Plumbing", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez is our general manager.", {{"Maria Lopez", "General Manager", 1}}},
      // 4. Role, separator, name.
      {"Owner: Maria Lopez", {{"Maria Lopez", "Owner", 1}}},
      {"Managing Director — Ana Ruiz", {{"Ana Ruiz", "Managing Director", 1}}},
      // 5. Our role, name.
      // (also kind 4: role, comma, name)
      {"Our founder, Maria Lopez, started with one van.", {{"Maria Lopez", "Founder", 2}}},
      {"Say hello to the owner Maria Lopez", {{"Maria Lopez", "Owner", 1}}},
      // 6. Founded by: the year test is for founders only.
      {"Founded by Maria Lopez in 2019.", {{"Maria Lopez", "Founder", 1}}},
      {"Founded by Maria Lopez in 1987.", {}},
      {"Started by Maria Lopez, a plumber since 2012", {}},
      {"Started by Maria Lopez in 2016", {{"Maria Lopez", "Founder", 1}}},
      {"Owned and operated by Maria Lopez since 1990", {{"Maria Lopez", "Owner", 1}}},
      {"Proudly owned by Maria Lopez", {{"Maria Lopez", "Owner", 1}}},
      // 7. A line that is a name and a role.
      {"Maria Lopez Owner", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez Principal", {{"Maria Lopez", "Principal", 1}}},
      // The strict check drops a leading word that is no first name.
      {"Meet Maria Lopez, Owner", {{"Maria Lopez", "Owner", 1}}},
      // Every match in a line, and every kind a statement fits, counts.
      {"John Smith, Office Manager; Maria Lopez, Owner",
       {{"John Smith", "Office Manager", 1}, {"Maria Lopez", "Owner", 1}}},
      // Kind 1 offers "CEO" first; "Owner" of kind 4 ranks no higher.
      {"Owner: Maria Lopez, CEO", {{"Maria Lopez", "CEO", 2}}},
      // Quotation signatures.
      {"“Great service!” — Maria Lopez, Owner of Lopez Bakery", {}},
      {"\"Fast and clean\" Maria Lopez, Owner", {}},
      {"Fixed our sink in an hour ~ Maria Lopez, Owner", {}},
      {"Five stars - Owner: Maria Lopez", {}},
      // Role words that go on, or are jobs rather than titles.
      {"Maria Lopez, Owners Association", {}},
      {"Maria Lopez, Owner’s rep", {}},
      {"Maria Lopez, Owner's rep", {}},
      {"Maria Lopez, owner-run since 2001", {}},
      {"Maria Lopez, Principal Engineer", {}},
      {"Maria Lopez, Principal at Lopez Plumbing", {{"Maria Lopez", "Principal", 1}}},
      {"Maria Lopez, Principal Of Lopez Plumbing", {{"Maria Lopez", "Principal", 1}}},
      // "of"/"at" must name this business.
      {"Maria Lopez, Owner of this company", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez, Owner of Acme Roofing", {}},
      {"Maria Lopez, Principal at Acme Roofing", {}},
      {"Maria Lopez is the owner of Acme Roofing", {}},
      // Names that fail the check.
      {"May Brown, Owner", {}},
      {"Lopez Plumbing, Owner", {}},
      {"Radomir Cortes, Owner", {}},
      {"Maria de la Cruz Lopez, Owner", {}},
      {"Customer Service: Maria Lopez", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The whole list is compared, so an extra candidate or a changed order fails the case as well
    // as a missing one.
    EXPECT_EQ(scan({c.line}), c.want);
  }
}

// A name line looks at the line after it, then the one before, and takes the first fitting role,
// not the highest: with "Owner" above and "Founder" below, the result is "Founder". A tail naming
// another firm passes the turn to the other neighbour.
TEST(ScanText, NameLineWithRoleLineBeside) {
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    F want;
  } cases[] = {
      {"role after",
       {"Our Team", "Maria Lopez", "Owner", "Call us"},
       {{"Maria Lopez", "Owner", 1}}},
      {"role before", {"The Founder", "Maria Lopez", "Customer"}, {{"Maria Lopez", "Founder", 1}}},
      {"the next line decides first",
       {"Owner", "Maria Lopez", "Founder"},
       {{"Maria Lopez", "Founder", 1}}},
      {"a role of another firm does not decide",
       {"Founder", "Maria Lopez", "Owner of Acme Roofing"},
       {{"Maria Lopez", "Founder", 1}}},
      {"only a role of another firm", {"Maria Lopez", "Owner of Acme Roofing Supply"}, {}},
      {"a role of this business",
       {"Maria Lopez", "Owner at Lopez Plumbing"},
       {{"Maria Lopez", "Owner", 1}}},
      {"a tail of up to 60 characters",
       {"Maria Lopez", "Owner of Lopez Plumbing, serving the Kona coast since 1990"},
       {{"Maria Lopez", "Owner", 1}}},
      {"a tail over 60 characters",
       {"Maria Lopez", "Owner of Lopez Plumbing, serving the whole Kona coast since the year 1990"},
       {}},
      {"a role line must be only a role", {"Maria Lopez", "Owner and proud dad"}, {}},
      {"a name line must be only a name", {"Call Maria Lopez today", "Owner"}, {}},
      {"first and last lines", {"Maria Lopez"}, {}},
      {"the name is checked", {"Radomir Cortes", "Owner"}, {}},
  };
  // The two tails differ only in length: "Lopez Plumbing, ... since 1990" has 49 characters and
  // fits the limit of 60, while the longer one has 64, so its line no longer counts as a role
  // line. The single line "Maria Lopez" has no neighbour on either side; the index before it wraps
  // to a huge value and must be skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scan(c.lines), c.want);
  }
}

TEST(ScanText, EmailLocalPartsVouchForUnknownNames) {
  for (const char* email :
       {"radomir.c@lopezplumbing.com", "rcortes@lopezplumbing.com", "cortes@gmail.com"}) {
    SCOPED_TRACE(email);
    EXPECT_EQ(scan({"Radomir Cortes, Owner"}, {"info@lopezplumbing.com", email}),
              (F{{"Radomir Cortes", "Owner", 1}}));
  }
  // The control: "info" matches no part of the name, so the name is refused again.
  EXPECT_EQ(scan({"Radomir Cortes, Owner"}, {"info@lopezplumbing.com"}), F{});
}

TEST(StatementGuards, LooksLikeAttribution) {
  struct Case {
    std::string before;
    bool want;
  } cases[] = {
      {"", false},
      {"Meet our team: ", false},
      {"“Great service!” ", true},
      {"He said \"hi\" to ", true},
      {"Thanks ”", true},
      {"Great job — ", true},
      {"Great job –", true},
      {"Great job -  ", true},
      {"Great job ~", true},
      {"Great job ―", true},
      {"Pro-Plumbers ", false},  // a hyphen inside is no signature dash
  };
  // A quotation mark counts anywhere in the text, but a dash or tilde only at its end, after
  // trailing spaces are trimmed. That is why "Great job -  " is a signature and "Pro-Plumbers " is
  // not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    EXPECT_EQ(looksLikeAttribution(c.before), c.want);
  }
}

TEST(StatementGuards, RoleEndsCleanly) {
  struct Case {
    std::string line;
    std::string role;
    bool want;
  } cases[] = {
      {"Maria Lopez, Owner", "Owner", true},
      {"Maria Lopez, Owner.", "Owner", true},
      {"Maria Lopez, Owners", "Owner", false},
      {"Maria Lopez, Owner-run", "Owner", false},
      {"Maria Lopez, Owner's", "Owner", false},
      {"Maria Lopez, Owner’s", "Owner", false},
      {"Maria Lopez, Principal Engineer", "Principal", false},
      {"Maria Lopez, Principal  AT Lopez", "Principal", true},
      {"Maria Lopez, Principal of Lopez", "Principal", true},
      {"Maria Lopez, Principal, Engineer", "Principal", true},
      {"Maria Lopez, Owner Engineer", "Owner", true},  // only "principal" needs the test
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The offset just past the role, counted in bytes: 13 + 5 = 18 for "Maria Lopez, Owner", which
    // is the line's length, so nothing follows. The search is case-sensitive, so a case must spell
    // its role exactly as its line does.
    const size_t end = c.line.find(c.role) + c.role.size();
    EXPECT_EQ(roleEndsCleanly(c.line, end, c.role), c.want);
  }
}

TEST(StatementGuards, OkAfterRole) {
  const personFinder f = newPersonFinder("Lopez Plumbing", "https://lopezplumbing.com/", {});
  EXPECT_TRUE(f.okAfterRole(""));
  EXPECT_TRUE(f.okAfterRole(" since 1990"));
  EXPECT_TRUE(f.okAfterRole(" of this company"));
  EXPECT_TRUE(f.okAfterRole(" at Lopez Plumbing & Heating"));
  // The tail needs a space and at least one character after "of"; without them there is no other
  // firm to object to, and the role stands.
  EXPECT_TRUE(f.okAfterRole("of"));  // nothing named
  EXPECT_FALSE(f.okAfterRole(" of Acme Roofing"));
  EXPECT_FALSE(f.okAfterRole(" AT Acme Roofing"));
}

// A second title the page joins to the role stays with it, as written.
TEST(ScanText, SecondTitleKeptWithTheRole) {
  // A second title is one or two capitalised words that end the line or stand before punctuation.
  // "Maria Ruiz" fits that shape but begins with a first name, and "Lopez Plumbing" fits it but is
  // the business, so both leave a plain "Owner". "proud mother" fails on its small letters, and
  // "Lopez Plumbing's heart" because an apostrophe follows.
  struct Case {
    std::string line;
    F want;
  } cases[] = {
      {"Jon Manos, Owner and Contractor", {{"Jon Manos", "Owner and Contractor", 1}}},
      {"Anne Manos - Owner & Business Manager, since 1990",
       {{"Anne Manos", "Owner & Business Manager", 1}}},
      {"Maria Lopez, Owner and Maria Ruiz, Manager", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez, Owner and proud mother", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez, Owner and Lopez Plumbing's heart", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez, Owner and Lopez Plumbing", {{"Maria Lopez", "Owner", 1}}},
      {"Maria Lopez (Owner and Contractor)", {}},
  };
  // The bracketed case gives nobody at all, not a shortened title: that pattern wants the closing
  // bracket right after the role, and " and Contractor" stands between them.
  for (const Case& c : cases) EXPECT_EQ(scan({c.line}), c.want) << c.line;
}

}  // namespace
}  // namespace pemberlox
