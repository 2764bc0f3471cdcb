/*
 * Tests the conversion from tags to leads at two levels. `humanize` and `osmAddress` are called
 * directly, while the field and name rules run through `osmLeadsFromAnswer` on JSON text, so
 * decoding and ranking take part as well. That is why the lead tests depend on the order of the
 * results and not just on their content.
 */
#include "search/osm_lead.h"

#include <gtest/gtest.h>

#include <string>

#include "search/osm_search.h"

namespace pemberlox {
namespace {

TEST(OsmLead, Humanize) {
  EXPECT_EQ(humanize("car_repair"), "Car repair");
  EXPECT_EQ(humanize("cafe"), "Cafe");
  // The leading "_" turns into a blank, so the first byte is no letter and x stays lower-case.
  EXPECT_EQ(humanize("_x_"), " x ");
  // The first byte of a UTF-8 "é" lies outside a-z, so the word comes back unchanged.
  EXPECT_EQ(humanize("élan"), "élan");
  EXPECT_EQ(humanize(""), "");
}

// The tags hold views of the arguments, so callers must pass text that outlives the result; the
// string literals below do.
OsmTags addressTags(std::string_view number, std::string_view street, std::string_view city,
                    std::string_view state, std::string_view postcode) {
  OsmTags t;
  t.housenumber = number;
  t.street = street;
  t.city = city;
  t.state = state;
  t.postcode = postcode;
  return t;
}

TEST(OsmLead, Address) {
  struct Case {
    OsmTags tags;
    const char* address;
  };
  // The cases cover an empty postcode that must leave no blank after "IL", blanks around values,
  // and empty parts that must leave no stray ", ".
  const Case cases[] = {
      {addressTags("12", "Main St", "Springfield", "IL", ""), "12 Main St, Springfield, IL"},
      {addressTags(" 12 ", " Main St ", " Springfield ", "IL", "62701"),
       "12 Main St, Springfield, IL 62701"},
      {addressTags("", "Main St", "", "", "62701"), "Main St, 62701"},
      {addressTags("12", "", "", "", ""), "12"},
      {addressTags("", "", "  ", "", ""), ""},
      {OsmTags{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(osmAddress(c.tags), c.address);
}

// The leads of an Overpass answer with these elements, in the order ranking
// leaves them when all scores are equal (no stem matches "zzzz").
std::vector<Lead> leadsOf(const std::string& elements) {
  auto leads =
      osmLeadsFromAnswer(200, R"({"elements": [)" + elements + "]}", "cafes in Hilo", "zzzz");
  // A failed EXPECT does not stop the test, so the error is shown here and the empty list returned
  // next makes the caller's size check fail.
  EXPECT_TRUE(leads) << (leads ? "" : leads.error().text());
  return leads ? *leads : std::vector<Lead>{};
}

TEST(OsmLead, TagsToFields) {
  auto leads = leadsOf(R"(
    {"type": "node", "id": 123, "lat": 19.7, "lon": -155.08, "tags": {
      "name": "  Bean There  ", "shop": "yes", "amenity": " cafe ", "addr:housenumber": "5",
      "addr:street": "Kamehameha Ave", "addr:city": "Hilo", "addr:state": "HI",
      "phone": " ", "contact:phone": "+1 808 555 0101", "contact:mobile": "+1 808 555 0199",
      "contact:website": "https://bean.example", "url": "https://other.example",
      "email": "Hello@Bean.Example", "contact:email": "other@bean.example",
      "facebook": "https://facebook.com/old", "contact:facebook": "https://facebook.com/bean",
      "instagram": " https://instagram.com/bean "}},
    {"type": "way", "id": 456, "center": {"lat": 19.71, "lon": -155.09}, "tags": {
      "name": "Mill", "craft": "yes", "office": "yes", "healthcare": "yes", "leisure": "fitness_centre",
      "contact:email": "MILL@EXAMPLE.COM", "website": "https://mill.example"}},
    {"type": "relation", "id": 789, "tags": {"name": "Plain"}}
  )");
  // ASSERT ends the test on a wrong count, before the indexing below could read past the end.
  ASSERT_EQ(leads.size(), 3u);
  // Mill has a website and Bean There a phone and website: ranking puts
  // Bean There (2) first, then Mill (1), then Plain (0).
  const Lead& bean = leads[0];
  EXPECT_EQ(bean.name, "Bean There");
  // "yes" in shop is passed over, and the next tag that names a kind, amenity, is trimmed and
  // humanized.
  EXPECT_EQ(bean.category, "Cafe");
  EXPECT_EQ(bean.address, "5 Kamehameha Ave, Hilo, HI");
  // The phone tag holds only a blank, so contact:phone is taken, ahead of contact:mobile.
  EXPECT_EQ(bean.phone, "+1 808 555 0101");
  EXPECT_EQ(bean.website, "https://bean.example");
  // Only the first address that is not empty is kept, in lower case; contact:email is ignored.
  EXPECT_EQ(bean.emails, std::vector<std::string>{"hello@bean.example"});
  // Both facebook tags are present and the contact: one wins; instagram has just the plain tag,
  // which is used trimmed.
  EXPECT_EQ(bean.socials,
            (std::map<std::string, std::string>{{"facebook", "https://facebook.com/bean"},
                                                {"instagram", "https://instagram.com/bean"}}));
  EXPECT_EQ(bean.lat, 19.7);
  EXPECT_EQ(bean.lng, -155.08);
  EXPECT_EQ(bean.source, "osm");
  EXPECT_EQ(bean.osmId, "node/123");
  EXPECT_EQ(bean.mapsUrl, "https://www.openstreetmap.org/node/123");
  EXPECT_EQ(bean.query, "cafes in Hilo");
  EXPECT_EQ(bean.rating, 0);
  EXPECT_TRUE(bean.placeId.empty());
  EXPECT_TRUE(bean.cid.empty());

  const Lead& mill = leads[1];
  // Three business tags say "yes", so the search goes on to leisure, the last one tried.
  EXPECT_EQ(mill.category, "Fitness centre");
  EXPECT_EQ(mill.emails, std::vector<std::string>{"mill@example.com"});
  EXPECT_TRUE(mill.socials.empty());
  // A way has no position of its own in this answer; these values come from its center.
  EXPECT_EQ(mill.lat, 19.71);
  EXPECT_EQ(mill.lng, -155.09);
  EXPECT_EQ(mill.osmId, "way/456");
  EXPECT_EQ(mill.mapsUrl, "https://www.openstreetmap.org/way/456");

  const Lead& plain = leads[2];
  EXPECT_EQ(plain.category, "");
  EXPECT_EQ(plain.address, "");
  EXPECT_TRUE(plain.emails.empty());
  EXPECT_EQ(plain.mapsUrl, "https://www.openstreetmap.org/relation/789");
}

TEST(OsmLead, ObjectsWithoutANameGiveNoLead) {
  auto leads = leadsOf(R"(
    {"type": "node", "id": 1, "tags": {"shop": "bakery"}},
    {"type": "node", "id": 2, "tags": {"name": " \u00a0 ", "shop": "bakery"}},
    {"type": "node", "id": 3},
    null,
    {"type": "node", "id": 4, "tags": {"name": "Named", "note": null}}
  )");
  // Objects 1 and 3 have no name, the name of object 2 is only blanks, a no-break space among
  // them, and the null element gives nothing. Object 4 stays, and its null tag does not fail the
  // decoding.
  ASSERT_EQ(leads.size(), 1u);
  EXPECT_EQ(leads[0].osmId, "node/4");
}

}  // namespace
}  // namespace pemberlox
