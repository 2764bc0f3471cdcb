#include "store/hosts.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

TEST(NormHost, ComparableHost) {
  struct Case {
    std::string in, want;
  } cases[] = {
      // Scheme, mixed case, www., port and path all fall away.
      {"https://www.Example.com:8443/path?q=1#top", "example.com"},
      {"example.com", "example.com"},
      {"Example.COM/about-us/", "example.com"},
      {"ftp://files.example.com", "files.example.com"},
      {"https://user:pw@Shop.Example.com/", "shop.example.com"},
      // Only a lower-case "www." is dropped; the rest is lower-cased after.
      {"WWW.Example.com", "www.example.com"},
      {"http://Www.example.com", "www.example.com"},
      {"www2.example.com", "www2.example.com"},
      // White space around, ASCII or no-break.
      {"  \t www.example.com/about \n", "example.com"},
      {"\xC2\xA0https://example.com\xE2\x80\x83", "example.com"},
      // IPv6 literal without brackets and port.
      {"http://[2001:DB8::1]:8080/", "2001:db8::1"},
      {"192.168.0.10:8000", "192.168.0.10"},
      // Paths and queries that the URL grammar refuses still give their host.
      {"https://example.com/our team|pricing?q=a b", "example.com"},
      {"example.com/caf\xC3\xA9", "example.com"},
      // No host at all.
      {"", ""},
      {"   ", ""},
      {"http://", ""},
      {"https:///path", ""},
      {"://example.com", ""},
      {"example.com/?next=https://other.com", ""},  // "://" but no scheme in front
      {"http://exa mple.com", ""},
      {"www.example.com:abc", ""},  // a port that is no number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormHost(c.in), c.want);
  }
}

TEST(SharedHost, EntriesAndTheirSubdomains) {
  struct Case {
    std::string host;
    bool want;
  } cases[] = {
      {"facebook.com", true},
      {"m.facebook.com", true},
      {"business.facebook.com", true},
      {"sites.google.com", true},
      {"maps.google.com", true},
      {"goo.gl", true},
      {"x.com", true},
      {"wa.me", true},
      {"joes.square.site", true},
      {"linktr.ee", true},
      {"bbb.org", true},
      {"aloha.business.site", true},
      {"", false},
      {"box.com", false},
      {"notfacebook.com", false},
      {"facebook.com.example", false},
      {"square.site.example.com", false},
      {"example.com", false},
      {"com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(isSharedHost(c.host), c.want);
  }
}

TEST(SharedHost, WorksOnNormHostOutput) {
  EXPECT_TRUE(isSharedHost(NormHost("https://www.facebook.com/AlohaCleaning")));
  EXPECT_TRUE(isSharedHost(NormHost("HTTPS://WWW.YELP.COM/biz/aloha")));  // "www.yelp.com"
  EXPECT_FALSE(isSharedHost(NormHost("https://alohacleaning.com")));
}

}  // namespace
}  // namespace pemberlox
