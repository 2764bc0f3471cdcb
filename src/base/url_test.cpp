#include "base/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pemberlox {
namespace {

TEST(UrlTest, ParsesParts) {
  auto u = parseURL("HTTPS://user@Shop.Example.com:8443/a/b%20c?q=1#top");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->userInfo, "user");
  EXPECT_EQ(u->host, "Shop.Example.com");
  EXPECT_EQ(u->port, "8443");
  EXPECT_EQ(u->portNumber(), 8443);
  EXPECT_EQ(u->path, "/a/b%20c");
  EXPECT_EQ(u->query, "q=1");
  EXPECT_EQ(u->fragment, "top");
  EXPECT_EQ(u->text(), "https://user@Shop.Example.com:8443/a/b%20c?q=1#top");
  EXPECT_EQ(u->textWithoutFragment(), "https://user@Shop.Example.com:8443/a/b%20c?q=1");
  EXPECT_EQ(u->textWithoutQueryAndFragment(), "https://user@Shop.Example.com:8443/a/b%20c");

  auto v6 = parseURL("http://[2001:db8::1]/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "2001:db8::1");
  EXPECT_EQ(v6->hostForAuthority(), "[2001:db8::1]");
  EXPECT_EQ(v6->portNumber(), 80);
  EXPECT_EQ(v6->text(), "http://[2001:db8::1]/");

  // An empty query or fragment is not the same as none.
  EXPECT_EQ(parseURL("http://a/?#")->text(), "http://a/?#");
  EXPECT_EQ(parseURL("http://a")->path, "");
}

TEST(UrlTest, RejectsWhatIsNotAnAbsoluteUrl) {
  for (const char* bad : {"", "/relative/path", "shop.example.com", "http://exa mple.com/",
                          "http://a/%zz", "http://[::1/", "http://a/\xC3\xBC"})
    EXPECT_FALSE(parseURL(bad)) << bad;
  EXPECT_EQ(parseURL("http://a:99999/")->portNumber(), std::nullopt);
  EXPECT_EQ(parseURL("ftp://a/")->portNumber(), std::nullopt);
}

// The examples of RFC 3986 section 5.4.
TEST(UrlTest, ResolvesReferences) {
  const std::string base = "http://a/b/c/d;p?q";
  struct Case {
    std::string ref, want;
  } cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"https://other.example/x/../y", "https://other.example/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveURL(base, c.ref), c.want) << c.ref;

  EXPECT_EQ(resolveURL("http://a", "x"), "http://a/x");
  EXPECT_EQ(resolveURL("http://a", "?q"), "http://a?q");
  EXPECT_EQ(resolveURL(base, "a b"), std::nullopt);
  EXPECT_EQ(resolveURL("not a url", "g"), std::nullopt);
}

TEST(UrlTest, PercentDecode) {
  EXPECT_EQ(percentDecode("info%40shop.com"), "info@shop.com");
  EXPECT_EQ(percentDecode("a+b%2Bc"), "a+b+c");
  EXPECT_EQ(percentDecode("%e2%82%ac"), "\u20AC");
  EXPECT_EQ(percentDecode("a+b%2Bc", PlusSign::kBlank), "a b+c");
  EXPECT_EQ(percentDecode("100%").error().text(), "invalid URL escape \"%\"");
  EXPECT_EQ(percentDecode("%4").error().text(), "invalid URL escape \"%4\"");
  EXPECT_EQ(percentDecode("%zz").error().text(), "invalid URL escape \"%zz\"");
}

TEST(UrlTest, UnwrapsGoogleRedirects) {
  struct Case {
    std::string link, want;
  } cases[] = {
      // As SerpApi's answers give a business's web site.
      {"/url?q=https://www.example-bakery.fr/&opi=79508299&sa=U&ved=0ahUKEwi&usg=AOvVaw1",
       "https://www.example-bakery.fr/"},
      {"/url?q=http://shop.example/menu%3Fday%3Dmon%26lang%3Dfr&sa=U",
       "http://shop.example/menu?day=mon&lang=fr"},
      {"/url?sa=U&url=https%3A%2F%2Fshop.example%2Fa%2Bb", "https://shop.example/a+b"},
      {"/url?q=https://shop.example/caf%25C3%25A9", "https://shop.example/caf%C3%A9"},
      {"/url?q=https://shop.example/caf%C3%A9|x", "https://shop.example/caf%C3%A9%7Cx"},
      {"/url?q=HTTPS://Shop.Example/#top&sa=U", "HTTPS://Shop.Example/"},
      {"/url?q=https://shop.example/%23menu&sa=U", "https://shop.example/#menu"},
      {"/url?q=search+words&url=https://shop.example/", "https://shop.example/"},
      {"/url?q=https://first.example/&q=https://second.example/", "https://first.example/"},
      {"https://www.google.com/url?q=https://shop.example/&sa=D", "https://shop.example/"},
      {"https://www.google.co.uk/url?url=https://shop.example/", "https://shop.example/"},
      {"http://google.com.au/url?q=https://shop.example/", "https://shop.example/"},
      {"https://WWW.GOOGLE.FR/url?q=https://shop.example/", "https://shop.example/"},
      // Everything else stays as it was.
      {"https://shop.example/url?q=https://other.example/",
       "https://shop.example/url?q=https://other.example/"},
      {"https://www.google.example.net/url?q=https://x.example/",
       "https://www.google.example.net/url?q=https://x.example/"},
      {"https://www.google.com/search?q=https://x.example/",
       "https://www.google.com/search?q=https://x.example/"},
      {"https://www.google.com:8080/url?q=https://x.example/",
       "https://www.google.com:8080/url?q=https://x.example/"},
      {"/url?q=javascript:alert(1)", "/url?q=javascript:alert(1)"},
      {"/url?q=ftp://files.example/", "/url?q=ftp://files.example/"},
      {"/url?q=/local/path", "/url?q=/local/path"},
      {"/url?q=https://", "/url?q=https://"},
      {"/url?q=https://shop.example/%zz", "/url?q=https://shop.example/%zz"},
      {"/url?sa=U", "/url?sa=U"},
      {"/urls?q=https://x.example/", "/urls?q=https://x.example/"},
      {"url?q=https://x.example/", "url?q=https://x.example/"},
      {"https://shop.example/", "https://shop.example/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unwrapGoogleRedirect(c.link), c.want) << c.link;
}

}  // namespace
}  // namespace pemberlox
