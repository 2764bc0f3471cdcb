/*
 * Builds a lead from the tags of one map object. The small readers each settle one field, and
 * osmLead calls them all and copies their results into the lead. The search's scoring pass uses
 * the name, category, phone and website readers too, so an object is ranked by the same values its
 * lead will show. Readers that return a view point into the tag text, so nothing is copied until a
 * lead is filled.
 */
#include "search/osm_lead.h"

#include <fmt/format.h>

#include <initializer_list>

#include "base/ascii.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// The first of the tags whose trimmed value is not empty, trimmed.
std::string_view firstOf(std::initializer_list<std::string_view> values) {
  for (std::string_view v : values) {
    if (auto t = trimSpace(v); !t.empty()) return t;
  }
  return {};
}

// The outer trim removes the blank left over when one side is empty: "" and "Main St" give "Main
// St", and two empty sides give "", which osmAddress skips.
std::string joinTrimmed(std::string_view a, std::string_view b) {
  std::string out(trimSpace(a));
  out.push_back(' ');
  out += trimSpace(b);
  return std::string(trimSpace(out));
}

}  // namespace

std::string humanize(std::string_view value) {
  std::string out(value);
  for (char& c : out) {
    if (c == '_') c = ' ';
  }
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string osmAddress(const OsmTags& t) {
  std::string out;
  for (const std::string& part :
       {joinTrimmed(t.housenumber, t.street), std::string(trimSpace(t.city)),
        joinTrimmed(t.state, t.postcode)}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string_view osmName(const OsmTags& t) {
  return trimSpace(t.name);
}

std::string osmCategory(const OsmTags& t) {
  // "yes" only says that the object is a shop (or office...), not which kind.
  for (std::string_view v :
       {t.shop, t.craft, t.office, t.amenity, t.healthcare, t.tourism, t.leisure}) {
    const std::string_view value = trimSpace(v);
    // A "yes" moves on to the next tag, so shop "yes" with craft "carpenter" gives "Carpenter".
    if (!value.empty() && value != "yes") return humanize(value);
  }
  return "";
}

std::string_view osmPhone(const OsmTags& t) {
  return firstOf({t.phone, t.contactPhone, t.contactMobile});
}

std::string_view osmWebsite(const OsmTags& t) {
  return firstOf({t.website, t.contactWebsite, t.url});
}

bool osmLead(const OsmElement& e, std::string_view query, Lead& out) {
  const OsmTags& t = e.tags;
  const std::string_view name = osmName(t);
  if (name.empty()) return false;
  out.name = std::string(name);
  out.category = osmCategory(t);
  out.address = osmAddress(t);
  out.phone = std::string(osmPhone(t));
  out.website = std::string(osmWebsite(t));
  // Emails are appended, not replaced, which is one reason `out` has to be a new lead.
  if (std::string_view email = firstOf({t.email, t.contactEmail}); !email.empty()) {
    out.emails.push_back(lowerAscii(email));
  }
  if (std::string_view fb = firstOf({t.contactFacebook, t.facebook}); !fb.empty()) {
    out.socials["facebook"] = std::string(fb);
  }
  if (std::string_view ig = firstOf({t.contactInstagram, t.instagram}); !ig.empty()) {
    out.socials["instagram"] = std::string(ig);
  }
  if (e.center) {
    out.lat = e.center->first;
    out.lng = e.center->second;
  } else {
    out.lat = e.lat;
    out.lng = e.lon;
  }
  out.source = "osm";
  // OpenStreetMap numbers nodes, ways and relations separately, so the type is needed to keep the
  // id unique, as in "node/42".
  out.osmId = fmt::format("{}/{}", e.type, e.id);
  out.mapsUrl = fmt::format("{}{}/{}", kOsmSite, e.type, e.id);
  out.query = std::string(query);
  return true;
}

}  // namespace pemberlox
