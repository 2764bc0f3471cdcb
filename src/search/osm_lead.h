// One OpenStreetMap object of an Overpass answer as a new `Lead`: the tags
// the program reads, the category shown for the business (humanize), its
// one-line postal address (osmAddress) and its link on the OpenStreetMap web
// site. Views point into the decoded answer, which must outlive them. Values
// and pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/records.h"

namespace pemberlox {

inline constexpr std::string_view kOsmSite = "https://www.openstreetmap.org/";

// The tags read from an object, as sent (untrimmed); missing tags are empty.
struct OsmTags {
  std::string_view name;
  // Business tags, in the order the category is taken from them.
  std::string_view shop, craft, office, amenity, healthcare, tourism, leisure;
  std::string_view phone, contactPhone, contactMobile;
  std::string_view website, contactWebsite, url;
  std::string_view email, contactEmail;
  std::string_view contactFacebook, facebook, contactInstagram, instagram;
  std::string_view housenumber, street, city, state, postcode;  // addr:*
};

struct OsmElement {
  std::string_view type;  // "node", "way" or "relation"
  int64_t id = 0;
  double lat = 0, lon = 0;  // a node's own position
  // The centre Overpass computes for ways and relations.
  std::optional<std::pair<double, double>> center;
  OsmTags tags;
};

// "car_repair" -> "Car repair": "_" becomes a blank and a first ASCII letter
// is upper-cased (tag values are lower-case ASCII words).
std::string humanize(std::string_view value);

// "12 Main St, Springfield, IL 62701": house number and street, city, state
// and postcode, each part trimmed and the empty ones left out.
std::string osmAddress(const OsmTags& tags);

// What a lead takes from the tags, each value trimmed: its name, its category
// (the first business tag that names a kind, humanized; "yes" names none),
// and the first phone and website tags that are not empty.
std::string_view osmName(const OsmTags& tags);
std::string osmCategory(const OsmTags& tags);
std::string_view osmPhone(const OsmTags& tags);
std::string_view osmWebsite(const OsmTags& tags);

// Fills `out`, a new lead, from one object and gives true; gives false, with
// `out` unusable, when the object has no name (only blanks count as none).
// `query` is the whole search text. Filling in place lets a large answer
// build its leads straight into the page.
bool osmLead(const OsmElement& element, std::string_view query, Lead& out);

}  // namespace pemberlox
