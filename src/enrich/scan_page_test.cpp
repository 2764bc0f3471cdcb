#include "enrich/scan_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "enrich/link_rules.h"

namespace pemberlox {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

PageFindings scan(const std::string& body, const char* url = "https://www.shop.com/") {
  auto page = parseURL(url);
  EXPECT_TRUE(page) << url;
  return scanPage(body, *page);
}

// Encodes text the way a data-cfemail attribute holds it: the first byte is the key, here 0x42,
// and each later byte is XORed with it. For example 'i' is 0x69, and 0x69 ^ 0x42 is 0x2b, so
// hide("i") gives "422b".
std::string hide(const std::string& text) {
  const char* digits = "0123456789abcdef";
  std::string hex = "42";
  // Unsigned, so that a byte above 127 cannot turn negative and index before the start of digits.
  for (unsigned char c : text) {
    hex += digits[(c ^ 0x42) >> 4];
    hex += digits[(c ^ 0x42) & 15];
  }
  return hex;
}

TEST(ScanPageTest, EmailsFromThreeSourcesEachOnceInOrder) {
  const std::string body =
      "<p>Write to text@shop.com or info@shop.com.</p>\n"
      "<span class=\"__cf_email__\" data-cfemail=\"" +
      hide("hidden@shop.com") +
      "\">[email]</span>\n"
      "<span data-cfemail=\"" +
      hide("info@shop.com") +
      "\"></span>\n"
      "<a href=\"mailto:Info@Shop.com?subject=Hello%20there\">info@shop.com</a>\n"
      "<a href='MAILTO:sales%40shop.com'>Sales</a>\n"
      "<p>Or owner&#64;shop.com, or Jo+News@Shop.com, or first.last@shop.com, logo@2x.png,</p>\n"
      "<p>x@o1.ingest.sentry.io, 0123456789abcdef0123456789abcdef@shop.com</p>\n"
      "<script>var support = 'help@shop.com';</script>\n"
      "<a href=\"mailto:tag+one@shop.com\">mail</a>\n";
  auto f = scan(body);
  EXPECT_THAT(f.emails,
              ElementsAre("info@shop.com", "sales@shop.com", "tag+one@shop.com", "hidden@shop.com",
                          "text@shop.com", "owner@shop.com", "jo+news@shop.com", "help@shop.com"));
}

TEST(ScanPageTest, SocialProfiles) {
  const std::string body = R"html(
    <a href="https://www.facebook.com/sharer/sharer.php?u=https%3A%2F%2Fshop.com">Share</a>
    <a href="https://www.facebook.com/sharer.php?u=x">Share</a>
    <a class="icon" href="https://www.facebook.com/ShopHonolulu?ref=page_internal#top">Facebook</a>
    <a href="https://facebook.com/SomeoneElse">Friend</a>
    <a href="https://twitter.com/">Twitter</a>
    <a href="https://twitter.com/intent/tweet?text=hi">Tweet</a>
    <a href="https://x.com/ShopHNL?s=20">X</a>
    <a href="https://twitter.com/OtherShop">Old X</a>
    <a href="https://www.instagram.com/shop.hnl/">Instagram</a>
    <a href="https://m.yelp.com/biz/shop-honolulu">Yelp</a>
    <a href="https://www.youtube.com/plugins/embed">widget</a>
    <a href="https://www.youtube.com/@shophnl">YouTube</a>
    <a href="https://www.linkedin.com/company/shop-hnl">LinkedIn</a>
    <a href="https://www.tiktok.com/dialog/share">TikTok share</a>
    <a href="https://notfacebook.com/shop">lookalike</a>
    <a href="https://business.facebook.com/shop">subdomain</a>
  )html";
  auto f = scan(body);
  // The first profile per key wins, so SomeoneElse is passed over, and so is OtherShop, since
  // twitter.com and x.com share the key "x". Share and widget paths do not use up a key:
  // sharer.php stands before ShopHonolulu, which is still taken. TikTok has only a share link and
  // so gets no entry.
  EXPECT_THAT(f.socials,
              UnorderedElementsAre(Pair("facebook", "https://www.facebook.com/ShopHonolulu"),
                                   Pair("x", "https://x.com/ShopHNL"),
                                   Pair("instagram", "https://www.instagram.com/shop.hnl/"),
                                   Pair("yelp", "https://m.yelp.com/biz/shop-honolulu"),
                                   Pair("youtube", "https://www.youtube.com/@shophnl"),
                                   Pair("linkedin", "https://www.linkedin.com/company/shop-hnl")));
  // These links all leave shop.com, so addLink returns before it looks for contact or about words.
  EXPECT_THAT(f.contactLinks, IsEmpty());
  EXPECT_THAT(f.aboutLinks, IsEmpty());
}

TEST(ScanPageTest, SameSiteLinks) {
  const std::string body = R"html(
    <nav>
      <a href="/">Home</a>
      <a href="https://www.shop.com/#top">Top</a>
      <a href="/contact#form">Contact <b>Us</b></a>
      <a href="/our-staff">Our Staff</a>
      <a href="about">About</a>
      <a href = 'http://shop.com/about-us?lang=en'>About us</a>
      <a href="/contact">Contact again</a>
      <a href="https://blog.shop.com/about">Blog: about us</a>
      <a href="https://elsewhere.com/contact">Contact them</a>
      <a href="/team?a=1&amp;b=2&region=us">Meet the team</a>
      <a href="/reach-us"><span>Get in touch</span></a>
      <a href="/kontakt"><img alt="contact"></a>
      <a href="/leistungen">Services</a>
      <a href="javascript:void(0)">About (script)</a>
      <a href="mailto:about@shop.com">About mail</a>
      <a href="/bad path">About broken</a>
      <a href="  /who-we-are  ">Story</a>
      <a href="/%C3%BCber-uns/founder%20story">Gründer</a>
    </nav>)html";
  auto f = scan(body);
  // About pages count as contact pages too, so two links stand in both lists. /reach-us qualifies
  // by its link text alone. /kontakt does not: its "contact" is inside the img tag, which is
  // replaced by a space before the words are searched.
  EXPECT_THAT(f.contactLinks,
              ElementsAre("https://www.shop.com/contact", "https://www.shop.com/about",
                          "http://shop.com/about-us?lang=en", "https://www.shop.com/reach-us"));
  // In an attribute "&region" must stay as written, although "&reg" without a semicolon is a
  // character reference in text. The last path is percent-decoded only for the word search; the
  // stored link keeps its escapes.
  EXPECT_THAT(
      f.aboutLinks,
      ElementsAre("https://www.shop.com/our-staff", "https://www.shop.com/about",
                  "http://shop.com/about-us?lang=en", "https://www.shop.com/team?a=1&b=2&region=us",
                  "https://www.shop.com/who-we-are",
                  "https://www.shop.com/%C3%BCber-uns/founder%20story"));
  EXPECT_THAT(f.socials, IsEmpty());
}

TEST(ScanPageTest, HostRule) {
  const std::string body = R"html(
    <a href="https://m.shop.com/contact">Contact (mobile)</a>
    <a href="https://WWW.SHOP.COM/about">About</a>
    <a href="https://shop.com:8443/team">Team</a>
    <a href="https://www.m.shop.com/staff">Staff</a>
    <a href="https://m.www.shop.com/founder">Founder</a>)html";
  // Host names are case-insensitive: a site listed with capitals still knows its own links.
  auto f = scan(body, "https://www.Shop.com/index.html");
  // Hosts are compared after stripping and lower-casing, but the link is stored with the capitals
  // it had on the page.
  EXPECT_THAT(f.contactLinks,
              ElementsAre("https://m.shop.com/contact", "https://WWW.SHOP.COM/about"));
  EXPECT_THAT(f.aboutLinks, ElementsAre("https://WWW.SHOP.COM/about", "https://shop.com:8443/team",
                                        "https://www.m.shop.com/staff"));

  EXPECT_EQ(linkHost("WWW.M.Facebook.com"), "facebook.com");
  EXPECT_EQ(linkHost("m.www.facebook.com"), "www.facebook.com");
  EXPECT_EQ(pageHost("www.m.Shop.com"), "m.shop.com");
}

TEST(ScanPageTest, LinkWithoutSchemeOnTheSameSiteResolvesRelative) {
  auto f = scan(R"html(<a href="contact.html">Contact</a><a href="../about/">About</a>)html",
                "http://shop.com/en/products/index.html");
  // contact.html replaces index.html in the base path, while ../about/ also climbs out of
  // products.
  EXPECT_THAT(f.contactLinks,
              ElementsAre("http://shop.com/en/products/contact.html", "http://shop.com/en/about/"));
  EXPECT_THAT(f.aboutLinks, ElementsAre("http://shop.com/en/about/"));
}

TEST(ScanPageTest, NothingOfInterest) {
  // Empty, cut-off and malformed input: the mailto and href patterns need at least one character
  // of value, and "zz" is not hexadecimal.
  for (const char* body : {"", "<html><body>Just text</body></html>", "<a href=", "<<<<>>>>",
                           "mailto:", "data-cfemail=\"zz\"", "<a href=\"\"></a>"}) {
    auto f = scan(body);
    EXPECT_THAT(f.emails, IsEmpty()) << body;
    EXPECT_THAT(f.socials, IsEmpty()) << body;
    EXPECT_THAT(f.contactLinks, IsEmpty()) << body;
    EXPECT_THAT(f.aboutLinks, IsEmpty()) << body;
  }
}

// Addresses in markup the browser never shows are a template's leftovers, not
// the business's; those in ordinary scripts and structured data still count.
TEST(ScanPageTest, AddressesInDeadMarkupAreNotTaken) {
  const std::string body = R"html(
    <!-- <div class="topbar"><a href="mailto:srk@oldclient.net">srk@oldclient.net</a></div> -->
    <!--[if lt IE 9]><p>old@oldclient.net</p><![endif]-->
    <template id="row"><a href="mailto:row@oldclient.net">x</a></template>
    <script type="text/x-template"><p>tpl@oldclient.net</p></script>
    <script type="text/template"><span data-cfemail="00"></span>x@tpl.net</script>
    <script type="application/ld+json">{"email": "office@shop.com"}</script>
    <script>var help = 'help@shop.com';</script>
    <p>Write to <a href="mailto:info@shop.com">info@shop.com</a></p>
    <!-- an unclosed comment swallows nothing it cannot close --
    <p>late@shop.com</p>
  )html";
  EXPECT_THAT(scan(body).emails,
              ElementsAre("info@shop.com", "office@shop.com", "help@shop.com", "late@shop.com"));
}

TEST(ScanPageTest, FirstNameMailboxAtOwnDomain) {
  const std::string body =
      "<a href=\"mailto:john@shop.com\">John</a> <a href=\"mailto:john@else.com\">x</a> "
      "jane@shop.com";
  // Both john addresses are mailto links and differ only in domain; the page's own host, passed to
  // cleanEmail, decides between them.
  EXPECT_THAT(scan(body).emails, ElementsAre("john@shop.com", "jane@shop.com"));
}

// A gallery of posts often stands before the profile link: each service's
// post, photo and video paths are passed over, the profile is kept.
TEST(ScanPageTest, PostsAreNotProfiles) {
  struct Case {
    const char* key;
    const char* post;
    const char* profile;
  } cases[] = {
      {"instagram", "https://www.instagram.com/p/BcX1yZ/", "https://www.instagram.com/hive.salon/"},
      {"instagram", "https://instagram.com/reel/Cq9/", "https://instagram.com/hive.salon"},
      {"facebook", "https://www.facebook.com/HiveSalon/posts/123",
       "https://www.facebook.com/HiveSalon"},
      {"facebook", "https://www.facebook.com/permalink.php?story_fbid=1",
       "https://www.facebook.com/pages/Hive-Salon/1855"},
      {"facebook", "https://www.facebook.com/HiveSalon/photos/a.1/2/",
       "https://facebook.com/HiveSalon/"},
      {"x", "https://twitter.com/hivesalon/status/99", "https://twitter.com/hivesalon"},
      {"youtube", "https://www.youtube.com/watch?v=abc", "https://www.youtube.com/@hivesalon"},
      {"youtube", "https://www.youtube.com/embed/abc", "https://www.youtube.com/channel/UC1"},
      {"tiktok", "https://www.tiktok.com/@hive/video/71", "https://www.tiktok.com/@hive"},
      {"linkedin", "https://www.linkedin.com/posts/hive_1",
       "https://www.linkedin.com/company/hive"},
  };
  for (const Case& c : cases) {
    const std::string body =
        std::string("<a href=\"") + c.post + "\">post</a><a href=\"" + c.profile + "\">profile</a>";
    auto f = scan(body);
    ASSERT_TRUE(f.socials.contains(c.key)) << c.post;
    EXPECT_EQ(f.socials.at(c.key),
              std::string(c.profile).substr(0, std::string(c.profile).find('?')))
        << c.post;
  }
}

}  // namespace
}  // namespace pemberlox
