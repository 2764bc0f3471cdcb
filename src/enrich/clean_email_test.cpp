#include "enrich/clean_email.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

TEST(CleanEmailTest, CleansAndRejects) {
  const std::string local30 = "abcdefghijklmn.opqrstuvwxyz012";  // 30 bytes with a dot
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  const std::string domain = "@example-shop.com";  // 17 bytes
  const std::string local63 = "a." + std::string(61, 'a');
  struct Case {
    std::string raw, want;  // want "" = rejected
  } cases[] = {
      {"Info@Shop.COM", "info@shop.com"},
      {"  info@shop.com \n", "info@shop.com"},
      {"info&#64;shop.com", "info@shop.com"},
      {"info%40shop.com", "info@shop.com"},
      {"john+tag@shop.com", "john+tag@shop.com"},  // "+" stays, and "john+tag" is not "john"
      {"info%2Bnews@shop.com", "info+news@shop.com"},
      {"%4Aane.Doe%40Shop.com", "jane.doe@shop.com"},  // escapes for capitals
      {"100%info@shop.com", "100%info@shop.com"},      // not a valid escape: kept as it was
      {"%FFinfo@shop.com", "%ffinfo@shop.com"},        // decodes to no text: kept as it was
      {"<info@shop.com>.", "info@shop.com"},
      {"\"(info@shop.com);\"", "info@shop.com"},
      {"&nbsp;info@shop.com&nbsp;", "info@shop.com"},
      {"write to info@shop.com", "write to info@shop.com"},  // the pattern is not anchored
      // image and asset names
      {"logo@2x.png", ""},
      {"icon@3x.webp", ""},
      {"bundle@1.2.3.js", ""},
      // placeholder, builder and error-reporting domains, also as subdomains
      {"info@example.com", ""},
      {"info@example.org", ""},
      {"me@yourdomain.com", ""},
      {"abc@sentry.wixpress.com", ""},
      {"abc@o12345.ingest.sentry.io", ""},
      {"abc@sentry.io", ""},
      {"info@mail.squarespace.com", ""},
      {"info@notexample.com", "info@notexample.com"},  // a suffix that is not a subdomain
      // placeholder local parts
      {"first.last@shop.com", ""},
      {"john@shop.com", ""},
      {"you@shop.com", ""},
      {"johnny@shop.com", "johnny@shop.com"},
      // machine-made identifiers
      {hex32 + "@shop.com", ""},
      {local30 + "@shop.com", local30 + "@shop.com"},
      {"abcdefghijklmnopqrstuvwx@shop.com", "abcdefghijklmnopqrstuvwx@shop.com"},  // 24 bytes
      {"abcdefghijklmnopqrstuvwxy@shop.com", ""},                                  // 25 bytes
      // length: 80 bytes pass, 81 do not
      {local63 + domain, local63 + domain},
      {local63 + "a" + domain, ""},
      // not addresses
      {"", ""},
      {"shop.com", ""},
      {"info@shop", ""},
      {"@shop.com", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanEmail(c.raw), c.want) << c.raw;
  EXPECT_EQ((local63 + domain).size(), 80u);
}

// A first name among the placeholders is someone's mailbox at the business's
// own domain; everywhere else, and for the other placeholders, it stays out.
TEST(CleanEmailTest, FirstNamePlaceholderAtOwnDomain) {
  struct Case {
    const char* raw;
    const char* ownHost;
    const char* want;
  } cases[] = {
      {"John@GentryRoofing.com", "gentryroofing.com", "john@gentryroofing.com"},
      {"jane@shop.com", "shop.com", "jane@shop.com"},
      {"john@shop.com", "other.com", ""},
      {"john@mail.shop.com", "shop.com", ""},
      {"john@shop.com", "", ""},
      {"test@shop.com", "shop.com", ""},
      {"yourname@shop.com", "shop.com", ""},
      {"john@example.com", "example.com", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanEmail(c.raw, c.ownHost), c.want) << c.raw;
}

// On the user's own list the page filters would drop real contacts; only what
// is no address at all stays out, after the same cleaning.
TEST(CleanEmailTest, ImportedAddressesKeepEveryAddress) {
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  const std::string long254 = std::string(64, 'a') + "@" + std::string(185, 'b') + ".com";
  struct Case {
    std::string raw, want, page;  // want: imported; page: what cleanEmail gives
  } cases[] = {
      {"John@Smith-Roofing.com", "john@smith-roofing.com", ""},
      {"jane@shop.com", "jane@shop.com", ""},
      {"first.last@shop.com", "first.last@shop.com", ""},
      {"support@wix.com", "support@wix.com", ""},
      {hex32 + "@shop.com", hex32 + "@shop.com", ""},
      {long254, long254, ""},
      // cleaned as on pages
      {"<Info%40Shop.COM>;", "info@shop.com", "info@shop.com"},
      {"info&#64;shop.com", "info@shop.com", "info@shop.com"},
      // not addresses
      {"", "", ""},
      {"shop.com", "", ""},
      {"info@shop", "", ""},
      {"Home", "", ""},
      {long254 + "m", "", ""},
  };
  EXPECT_EQ(long254.size(), 254u);
  for (const Case& c : cases) {
    EXPECT_EQ(cleanImportedEmail(c.raw), c.want) << c.raw;
    EXPECT_EQ(cleanEmail(c.raw), c.page) << c.raw;
  }
}

}  // namespace
}  // namespace pemberlox
