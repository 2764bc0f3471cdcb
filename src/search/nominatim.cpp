/*
 * Turns a Nominatim response body into places: the top-level value must be a list or null, and
 * null gives an empty list. The first element that cannot be read ends the call with its error, so
 * no partial list gets out.
 */
#include "search/nominatim.h"

#include "base/json_reader.h"

namespace pemberlox {

Result<std::vector<nominatimPlace>> decodeNominatim(std::string_view body) {
  JsonDocument doc;
  if (auto s = parseJSON(body, doc); !s) return fail(s.error());
  std::vector<nominatimPlace> places;
  if (doc.IsNull()) return places;
  if (!doc.IsArray()) {
    return fail("json: cannot read " + std::string(jsonTypeName(doc)) +
                " into value of type list of nominatimPlace");
  }
  places.reserve(doc.Size());
  for (const auto& v : doc.GetArray()) {
    nominatimPlace p;
    // A null element still adds a place with default fields, so places keep the positions of the
    // answer.
    if (!v.IsNull()) {
      auto s = JsonFields(v, "nominatimPlace")
                   .str("osm_type", p.osmType)
                   .integer("osm_id", p.osmId)
                   .str("lat", p.lat)
                   .str("lon", p.lon)
                   .strings("boundingbox", p.boundingBox)
                   .str("display_name", p.displayName)
                   .status();
      if (!s) return fail(s.error());
    }
    places.push_back(std::move(p));
  }
  return places;
}

}  // namespace pemberlox
