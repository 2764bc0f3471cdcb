#include "search/serp_response.h"

#include <fmt/format.h>

#include <cstdio>

namespace pemberlox {
namespace {

// The view points into the document's memory, so it is good only while the document lives.
std::string_view nameOf(const JsonValue& v) {
  return {v.GetString(), v.GetStringLength()};
}

// Each reader leaves `out` alone when the value has another type.
void readText(const JsonValue& v, std::string& out) {
  if (v.IsString()) out.assign(v.GetString(), v.GetStringLength());
}

void readFloat(const JsonValue& v, double& out) {
  if (v.IsNumber()) out = v.GetDouble();
}

// Integers only as integer literals: 4.5 or 1e3 is not a count of reviews.
void readInteger(const JsonValue& v, int64_t& out) {
  // A literal beyond the int64_t range, such as 9223372036854775808, also leaves `out` alone.
  if (v.IsInt64()) out = v.GetInt64();
}

void readTexts(const JsonValue& v, std::vector<std::string>& out) {
  if (!v.IsArray()) return;
  out.clear();
  out.reserve(v.Size());
  for (const auto& e : v.GetArray()) {
    // The slot is added before the type is known, so positions are kept: ["a", 5] gives {"a", ""}.
    out.emplace_back();
    readText(e, out.back());
  }
}

// A single place can give its categories as a list under "type": the first
// text of it is the category.
void readFirstText(const JsonValue& v, std::string& out) {
  if (v.IsString()) {
    readText(v, out);
    return;
  }
  if (!v.IsArray()) return;
  for (const auto& e : v.GetArray()) {
    if (e.IsString() && e.GetStringLength() > 0) {
      readText(e, out);
      return;
    }
  }
}

void readGps(const JsonValue& v, serpLocal& out) {
  if (!v.IsObject()) return;
  for (const auto& m : v.GetObject()) {
    const std::string_view k = nameOf(m.name);
    if (k == "latitude") {
      readFloat(m.value, out.lat);
    } else if (k == "longitude") {
      readFloat(m.value, out.lng);
    }
  }
}

serpLocal readLocal(const JsonValue& v) {
  serpLocal out;
  if (!v.IsObject()) return out;
  for (const auto& m : v.GetObject()) {
    const std::string_view k = nameOf(m.name);
    const JsonValue& val = m.value;
    if (k == "title") {
      readText(val, out.title);
    } else if (k == "place_id") {
      readText(val, out.placeId);
    } else if (k == "data_cid") {
      out.dataCid = cidText(val);
    } else if (k == "address") {
      readText(val, out.address);
    } else if (k == "phone") {
      readText(val, out.phone);
    } else if (k == "website") {
      readText(val, out.website);
    } else if (k == "rating") {
      readFloat(val, out.rating);
    } else if (k == "reviews") {
      readInteger(val, out.reviews);
    } else if (k == "type") {
      readFirstText(val, out.type);
    } else if (k == "types") {
      readTexts(val, out.types);
    } else if (k == "gps_coordinates") {
      readGps(val, out);
    }
  }
  return out;
}

}  // namespace

std::string cidText(const JsonValue& v) {
  if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
  if (!v.IsNumber()) return "";
  // Non-negative integers are taken here, up to 18446744073709551615; only negative ones reach the
  // signed branch.
  if (v.IsUint64()) return fmt::format("{}", v.GetUint64());
  if (v.IsInt64()) return fmt::format("{}", v.GetInt64());
  // printf rounds an exact half to even, as decimal formatting of doubles does.
  const double d = v.GetDouble();
  // The first call only measures: the literal 1e3 gives n = 4, and the second call then writes
  // "1000". Its size is one larger for the terminator, which lands on the string's own.
  const int n = std::snprintf(nullptr, 0, "%.0f", d);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.0f", d);
  return out;
}

serpResponse decodeSerpResponse(std::string_view body) {
  serpResponse out;
  JsonDocument doc;
  if (!parseJSON(body, doc) || !doc.IsObject()) return out;
  for (const auto& m : doc.GetObject()) {
    const std::string_view k = nameOf(m.name);
    const JsonValue& val = m.value;
    if (k == "error") {
      readText(val, out.error);
    } else if (k == "local_results") {
      if (!val.IsArray()) continue;
      out.localResults.clear();
      out.localResults.reserve(val.Size());
      // An entry that is not an object stays in the list as an empty business.
      for (const auto& e : val.GetArray()) out.localResults.push_back(readLocal(e));
    } else if (k == "place_results") {
      // Another type leaves the optional unset, which differs from a business with empty fields.
      if (val.IsObject()) out.placeResults = readLocal(val);
    } else if (k == "serpapi_pagination") {
      if (!val.IsObject()) continue;
      for (const auto& p : val.GetObject()) {
        if (nameOf(p.name) == "next") readText(p.value, out.next);
      }
    }
  }
  return out;
}

}  // namespace pemberlox
