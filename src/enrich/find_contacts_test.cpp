#include "enrich/find_contacts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "enrich/site_server_testing.h"

namespace pemberlox {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

PageClient& siteClient() {
  static PageClient client(allowOwnServer(), fixedResolver({{"shop.test", {"127.0.0.1"}},
                                                            {"www.shop.test", {"127.0.0.1"}}}));
  return client;
}

std::string html(const std::string& inner) {
  return "<!DOCTYPE html><html><body>" + inner + "</body></html>";
}

std::string mailto(const std::string& address) {
  return "<a href=\"mailto:" + address + "\">" + address + "</a> ";
}

std::string link(const std::string& href, const std::string& text) {
  return "<a href=\"" + href + "\">" + text + "</a> ";
}

SiteContacts visit(const std::string& entry, const Context& ctx = Context::background()) {
  return FindContacts(ctx, "Shop", entry, siteClient());
}

TEST(AboutRank, PeoplePagesBeforeAboutBeforeStories) {
  struct Case {
    const char* link;
    int rank;
  } cases[] = {
      {"https://shop.test/meet-the-team", 0},  {"https://shop.test/Our-Founder", 0},
      {"https://shop.test/about-our-team", 0}, {"https://shop.test/LEADERSHIP", 0},
      {"https://shop.test/owner", 0},          {"https://shop.test/about-us", 1},
      {"https://shop.test/our-story", 2},      {"https://shop.test/who-we-are", 2},
      {"https://shop.test/services", 3},       {"", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(aboutRank(c.link), c.rank) << c.link;
}

// An entry without a scheme is tried over https first (the plain-HTTP site
// sees an unreadable handshake), then over http; an http entry is tried once.
TEST(FindContacts, StartAddress) {
  struct Case {
    std::string entryHead;  // before "shop.test:<port>"
    bool homeAnswers;
    std::vector<std::string> firstRequests;
    bool found;
  } cases[] = {
      {"", true, {kUnreadableRequest, "/"}, true},
      {"", false, {kUnreadableRequest, "/"}, false},
      {"https://", true, {kUnreadableRequest, "/"}, true},
      {"http://", false, {"/"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entryHead + " home " + (c.homeAnswers ? "answers" : "missing"));
    TestSite site;
    if (c.homeAnswers) site.page("/", html(mailto("info@shop.test")));
    const std::string entry = c.entryHead + "shop.test:" + std::to_string(site.port());
    SiteContacts got = visit(entry);
    std::vector<std::string> paths = site.paths();
    ASSERT_GE(paths.size(), c.firstRequests.size());
    paths.resize(c.firstRequests.size());
    EXPECT_THAT(paths, ElementsAreArray(c.firstRequests));
    if (c.found) {
      EXPECT_THAT(got.emails, ElementsAre("info@shop.test"));
    } else {
      EXPECT_EQ(site.paths().size(), c.firstRequests.size()) << "nothing after a failed home page";
      EXPECT_THAT(got.emails, IsEmpty());
      EXPECT_THAT(got.socials, IsEmpty());
      EXPECT_FALSE(got.person);
    }
  }
}

// Which pages a visit asks for after the home page, given what the pages say.
TEST(FindContacts, PagesVisited) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pages;  // path, body
    std::vector<std::string> paths;                          // asked for, in order
  } cases[] = {
      {"no about link: the fallback, and no contact page after an address",
       {{"/", html(mailto("info@shop.test"))}},
       {"/", "/about"}},
      {"the two best-ranked about links, never the third",
       {{"/", html(mailto("info@shop.test") + link("/our-story", "Our story") +
                   link("/about-us", "About us") + link("/meet-the-team", "Meet the team"))}},
       {"/", "/meet-the-team", "/about-us"}},
      {"an address on an about page: no contact page",
       {{"/", html("<p>Welcome</p>")}, {"/about", html(mailto("hi@shop.test"))}},
       {"/", "/about"}},
      {"the first fallback contact page gives an address: the second is not asked for",
       {{"/", html("<p>Welcome</p>")}, {"/contact", html(mailto("hi@shop.test"))}},
       {"/", "/about", "/contact"}},
      {"the first fallback contact page is missing",
       {{"/", html("<p>Welcome</p>")}, {"/contact-us", html(mailto("hi@shop.test"))}},
       {"/", "/about", "/contact", "/contact-us"}},
      {"links saying contact first; stop after two pages read",
       {{"/", html(link("/get-in-touch", "Get in touch") + link("/contact-form", "Write to us") +
                   link("/contact-details", "Details"))},
        {"/get-in-touch", html("")},
        {"/contact-form", html("")},
        {"/contact-details", html("")}},
       {"/", "/about", "/contact-form", "/contact-details"}},
      {"a contact link already read as an about page does not count, and no fallback",
       {{"/", html(link("/about-us", "About us"))}, {"/about-us", html("")}},
       {"/", "/about-us"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSite site;
    for (const auto& [path, body] : c.pages) site.page(path, body);
    visit(site.url("shop.test"));
    EXPECT_THAT(site.paths(), ElementsAreArray(c.paths));
  }
}

// Own-domain addresses first, in the order found, then the rest, four in all.
// The site's host is compared without one leading "www." and without regard
// to case; an address at "www." plus the host is not the site's own.
TEST(FindContacts, OwnDomainAddressesFirst) {
  for (const std::string host : {"www.shop.test", "WWW.Shop.test"}) {
    SCOPED_TRACE(host);
    TestSite site;
    site.page("/",
              html(mailto("a@other.test") + mailto("info@shop.test") + mailto("b@www.shop.test") +
                   mailto("sales@shop.test") + mailto("c@gmail.com") + mailto("owner@shop.test")));
    SiteContacts got = visit(site.url(host));
    EXPECT_THAT(got.emails, ElementsAre("info@shop.test", "sales@shop.test", "owner@shop.test",
                                        "a@other.test"));
  }
}

// Later pages add addresses and services the home page lacked but never
// replace its links; the person finder reads every page in order.
TEST(FindContacts, MergesPagesAndNamesThePerson) {
  TestSite site;
  site.page("/", html(link("https://www.facebook.com/shopfirst", "Facebook") +
                      link("/team", "Meet the team")));
  site.page("/team", html(link("https://www.facebook.com/shopsecond", "Facebook") +
                          link("https://instagram.com/shop", "Instagram") +
                          "<p>Maria Lopez, Owner</p>" + mailto("maria@shop.test")));
  const std::string home = site.url("shop.test");
  SiteContacts got = visit(home);
  EXPECT_THAT(got.emails, ElementsAre("maria@shop.test"));
  EXPECT_EQ(got.socials.at("facebook"), "https://www.facebook.com/shopfirst");
  EXPECT_EQ(got.socials.at("instagram"), "https://instagram.com/shop");
  ASSERT_TRUE(got.person);
  EXPECT_EQ(got.person->name, "Maria Lopez");
  EXPECT_EQ(got.person->title, "Owner");
  EXPECT_EQ(got.person->source, site.url("shop.test", "/team"));
}

// When the budget runs out mid-visit, the page being read fails, no later page
// is read, and what the earlier pages gave is kept.
TEST(FindContacts, EndsWithWhatWasCollectedWhenTheBudgetRunsOut) {
  TestSite site;
  site.page("/", html(link("https://www.facebook.com/shop", "Facebook")));
  site.page("/about",
            TestSite::Page{html(mailto("late@shop.test")), 200, "text/html; charset=utf-8", 5s});
  const auto start = std::chrono::steady_clock::now();
  SiteContacts got = visit(site.url("shop.test"), Context::background().withTimeout(500ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(got.socials.at("facebook"), "https://www.facebook.com/shop");
  EXPECT_THAT(got.emails, IsEmpty());
  EXPECT_THAT(site.paths(), ElementsAre("/", "/about"));
}

// Practices present their people as providers, doctors or attorneys, and
// sites as a profile; among links of one rank, the page about the person in
// charge comes before the page about everyone, within the same two visits.
TEST(FindContacts, OwnerAndProviderPagesAmongTheAboutPages) {
  struct Case {
    const char* link;
    int rank;
  } ranks[] = {
      {"https://shop.test/our-providers-2.html", 0}, {"https://shop.test/meet-the-doctor", 0},
      {"https://shop.test/attorneys/haley", 0},      {"https://shop.test/physicians", 0},
      {"https://shop.test/profile.html", 1},         {"https://shop.test/pricing", 3},
  };
  for (const Case& c : ranks) EXPECT_EQ(aboutRank(c.link), c.rank) << c.link;

  struct Visit {
    const char* name;
    std::string home;
    std::vector<std::string> paths;
  } visits[] = {
      {"the staff page after the providers and the doctor",
       html(link("/meet-the-staff", "Meet the Staff") + link("/our-providers", "Our Providers") +
            link("/meet-the-doctor", "Meet the Doctor") + mailto("info@shop.test")),
       {"/", "/our-providers", "/meet-the-doctor"}},
      {"a company profile, and no fallback about page",
       html(link("/profile.html", "Company Profile") + link("/products", "Products") +
            mailto("info@shop.test")),
       {"/", "/profile.html"}},
      {"the team before the owner's profile: rank first",
       html(link("/profile", "Profile") + link("/team", "Team") + mailto("info@shop.test")),
       {"/", "/team", "/profile"}},
  };
  for (const Visit& v : visits) {
    SCOPED_TRACE(v.name);
    TestSite site;
    site.page("/", v.home);
    visit(site.url("shop.test"));
    EXPECT_THAT(site.paths(), ElementsAreArray(v.paths));
  }
}

// Contacts on real sites: the owner named only on a providers page the home
// page links to, after staff pages and with other clinicians beside her.
TEST(FindContacts, OwnerOnAProvidersPage) {
  TestSite site;
  site.page("/", html(link("/our-providers.html", "Insurance Providers") +
                      link("/meet-the-staff.html", "Meet the Staff") +
                      link("/our-providers-2.html", "Our Providers") + "<p>shop@gmail.com</p>"));
  site.page("/our-providers-2.html",
            html("<h2>Barbara Aquino, MD</h2><p><strong>Barbara A. Aquino, M.D., FAAP</strong> is "
                 "a board certified pediatrician and is the owner of Shop. She began in 1990.</p>"
                 "<h2>Rachel Levy, MD, FAAP</h2><p>Dr. Levy joined the practice in 2018.</p>"));
  SiteContacts got = visit(site.url("shop.test"));
  ASSERT_TRUE(got.person);
  EXPECT_EQ(got.person->name, "Barbara A. Aquino");
  EXPECT_EQ(got.person->title, "Owner");
}

}  // namespace
}  // namespace pemberlox
