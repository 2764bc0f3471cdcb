#include "base/html_entities.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

struct Case {
  std::string in, want;
};

TEST(HtmlEntitiesTest, NamedReferences) {
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"&lt;b&gt;", "<b>"},
      {"&hellip;&nbsp;&euro;", "\u2026\u00A0\u20AC"},
      // Legacy names are read without their ";" too.
      {"Tom &amp Jerry", "Tom & Jerry"},
      {"&copy 2024", "\u00A9 2024"},
      {"&AMP&COPY", "&\u00A9"},
      // The longest name wins; a legacy name may stand in front of other letters.
      {"&notin;", "\u2209"},
      {"&notit;", "\u00ACit;"},
      {"&ampx", "&x"},
      // Long names and names that stand for two code points.
      {"&CounterClockwiseContourIntegral;", "\u2233"},
      {"&NotNestedGreaterGreater;", "\u2AA2\u0338"},
      // Not references: left as written.
      {"AT&T", "AT&T"},
      {"a & b", "a & b"},
      {"&;", "&;"},
      {"&nosuchname;", "&nosuchname;"},
      {"&hellip", "&hellip"},  // not a legacy name, so its ";" is required
      {"trailing &", "trailing &"},
      {"&&amp;", "&&"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeHtmlEntities(c.in), c.want) << c.in;
}

TEST(HtmlEntitiesTest, NumericReferences) {
  const Case cases[] = {
      {"info&#64;shop.com", "info@shop.com"},
      {"info&#x40;shop.com", "info@shop.com"},
      {"&#X40&#64", "@@"},  // ";" may be missing
      {"&#0065;", "A"},
      {"&#x1F600;", "\U0001F600"},
      // HTML5's fix-ups.
      {"&#0;", "\uFFFD"},
      {"&#xD800;", "\uFFFD"},
      {"&#xDFFF;", "\uFFFD"},
      {"&#x110000;", "\uFFFD"},
      {"&#99999999999999999999;", "\uFFFD"},
      {"&#x10FFFF;", "\U0010FFFF"},
      {"&#128;", "\u20AC"},  // windows-1252
      {"&#x92;", "\u2019"},
      {"&#x9F;", "\u0178"},
      {"&#x81;", "\u0081"},  // no windows-1252 character there: kept
      // No digits: not a reference.
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#xg;", "&#xg;"},
      {"&#", "&#"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeHtmlEntities(c.in), c.want) << c.in;
}

TEST(HtmlEntitiesTest, AttributesKeepLegacyNamesBeforeLettersAndEquals) {
  const Case cases[] = {
      {"/find?a=1&region=us", "/find?a=1&region=us"},
      {"/find?a=1&copy=2", "/find?a=1&copy=2"},
      {"/find?a=1&amp;copy=2", "/find?a=1&copy=2"},
      {"/find?x&amp", "/find?x&"},
      {"&copy;2024", "\u00A92024"},
      {"&copy 2024", "\u00A9 2024"},
      {"&#64;x", "@x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeHtmlEntities(c.in, HtmlTextKind::kAttribute), c.want) << c.in;
  // The same text outside an attribute is decoded.
  EXPECT_EQ(decodeHtmlEntities("a=1&region=us"), "a=1\u00AEion=us");
}

}  // namespace
}  // namespace pemberlox
