/*
 * Reads an Overpass answer in two stages: decode() parses the body and checks the top level, then
 * element() converts one entry at a time when asked. Texts are passed on as views into the
 * caller's document, without copying. Throughout, null counts as absent, while another value of
 * the wrong type under a known key becomes an error that travels up unchanged.
 */
#include "search/overpass_answer.h"

#include <array>
#include <string>
#include <utility>

namespace pemberlox {
namespace {

using TagField = std::string_view OsmTags::*;

// The tags that make a lead; every other tag is only checked for its type.
constexpr std::array<std::pair<std::string_view, TagField>, 25> kTagFields = {{
    {"name", &OsmTags::name},
    {"shop", &OsmTags::shop},
    {"craft", &OsmTags::craft},
    {"office", &OsmTags::office},
    {"amenity", &OsmTags::amenity},
    {"healthcare", &OsmTags::healthcare},
    {"tourism", &OsmTags::tourism},
    {"leisure", &OsmTags::leisure},
    {"phone", &OsmTags::phone},
    {"contact:phone", &OsmTags::contactPhone},
    {"contact:mobile", &OsmTags::contactMobile},
    {"website", &OsmTags::website},
    {"contact:website", &OsmTags::contactWebsite},
    {"url", &OsmTags::url},
    {"email", &OsmTags::email},
    {"contact:email", &OsmTags::contactEmail},
    {"contact:facebook", &OsmTags::contactFacebook},
    {"facebook", &OsmTags::facebook},
    {"contact:instagram", &OsmTags::contactInstagram},
    {"instagram", &OsmTags::instagram},
    {"addr:housenumber", &OsmTags::housenumber},
    {"addr:street", &OsmTags::street},
    {"addr:city", &OsmTags::city},
    {"addr:state", &OsmTags::state},
    {"addr:postcode", &OsmTags::postcode},
}};

// Passes the length explicitly, so a text holding a zero byte is not cut short; the view lasts as
// long as the document does.
std::string_view text(const JsonValue& v) {
  return {v.GetString(), v.GetStringLength()};
}

Error typeError(std::string_view field, const JsonValue& got, std::string_view want) {
  return Error("json: cannot read " + std::string(jsonTypeName(got)) + " into field " +
               std::string(field) + " of type " + std::string(want));
}

// Null succeeds and leaves `out` as it was, so the caller's starting value stands.
Status readNumber(const JsonValue& v, std::string_view field, double& out) {
  if (v.IsNull()) return {};
  if (!v.IsNumber()) return fail(typeError(field, v, "number"));
  out = v.GetDouble();
  return {};
}

Status readTags(const JsonValue& v, OsmTags& out) {
  if (v.IsNull()) return {};
  if (!v.IsObject()) return fail(typeError("element.tags", v, "map of text"));
  for (const auto& m : v.GetObject()) {
    if (m.value.IsNull()) continue;
    // Comes before the key lookup, so a number or list under an unlisted tag fails too.
    if (!m.value.IsString()) return fail(typeError("element.tags", m.value, "string"));
    const std::string_view key = text(m.name);
    for (const auto& [name, field] : kTagFields) {
      if (key == name) {
        out.*field = text(m.value);  // a repeated key: the last one counts
        // The names in the table are all different, so no later entry could match.
        break;
      }
    }
  }
  return {};
}

Status readCenter(const JsonValue& v, OsmElement& out) {
  if (v.IsNull()) return {};
  if (!v.IsObject()) return fail(typeError("element.center", v, "object"));
  // Starting values for a centre that lacks a coordinate: {"lat": 5} gives {5, 0}.
  double lat = 0, lon = 0;
  for (const auto& m : v.GetObject()) {
    const std::string_view key = text(m.name);
    if (key == "lat") {
      if (auto s = readNumber(m.value, "center.lat", lat); !s) return s;
    } else if (key == "lon") {
      if (auto s = readNumber(m.value, "center.lon", lon); !s) return s;
    }
  }
  // Set only after both coordinates were read without error.
  out.center = {lat, lon};
  return {};
}

Status readElement(const JsonValue& v, OsmElement& out) {
  // A null entry leaves the element untouched and so nameless, which makes the search skip it
  // instead of failing.
  if (v.IsNull()) return {};
  if (!v.IsObject()) return fail(typeError("elements", v, "element"));
  for (const auto& m : v.GetObject()) {
    const std::string_view key = text(m.name);
    const JsonValue& val = m.value;
    // Starts as success, so unknown keys and nulls pass the check at the end of the loop.
    Status s;
    if (key == "type") {
      if (val.IsString()) {
        out.type = text(val);
      } else if (!val.IsNull()) {
        s = fail(typeError("element.type", val, "string"));
      }
    } else if (key == "id") {
      // Refuses fractions and integers beyond 64 bits as well as texts, so an id is not rounded.
      if (val.IsInt64()) {
        out.id = val.GetInt64();
      } else if (!val.IsNull()) {
        s = fail(typeError("element.id", val, "int64"));
      }
    } else if (key == "lat") {
      s = readNumber(val, "element.lat", out.lat);
    } else if (key == "lon") {
      s = readNumber(val, "element.lon", out.lon);
    } else if (key == "center") {
      s = readCenter(val, out);
    } else if (key == "tags") {
      s = readTags(val, out.tags);
    }
    if (!s) return s;
  }
  return {};
}

}  // namespace

Result<OverpassAnswer> OverpassAnswer::decode(std::string_view body, JsonDocument& doc) {
  if (auto s = parseJSON(body, doc); !s) return fail(s.error());
  OverpassAnswer out;
  // The default answer has no elements and an empty remark.
  if (doc.IsNull()) return out;  // null says nothing, like an empty answer
  if (!doc.IsObject()) return fail(typeError("answer", doc, "object"));
  for (const auto& m : doc.GetObject()) {
    const std::string_view key = text(m.name);
    const JsonValue& val = m.value;
    if (key == "remark") {
      if (val.IsString()) {
        out.remark_ = text(val);
      } else if (!val.IsNull()) {
        return fail(typeError("remark", val, "string"));
      }
    } else if (key == "elements") {
      if (val.IsArray()) {
        // Points into `doc`, which must therefore be neither parsed into again nor destroyed while
        // the answer is in use.
        out.elements_ = &val;
      } else if (!val.IsNull()) {
        return fail(typeError("elements", val, "list"));
      } else {
        // For a repeated key the last one counts, so a null after a list clears it. A null remark,
        // by contrast, keeps the earlier text.
        out.elements_ = nullptr;
      }
    }
  }
  return out;
}

Status OverpassAnswer::element(size_t i, OsmElement& out) const {
  // Dereferences without a check: size() is 0 when there is no array, so a loop bounded by it does
  // not get here.
  return readElement((*elements_)[static_cast<rapidjson::SizeType>(i)], out);
}

}  // namespace pemberlox
