// The Overpass query of an OpenStreetMap search: named businesses whose name
// or business tag matches the keyword stems, inside a place's boundary or
// near its point. The stems (a-z and 0-9 only) and the place's coordinates
// go into the query text, so a point whose coordinates are not plain decimals
// is refused rather than allowed to change the query. Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/nominatim.h"

namespace pemberlox {

// Overpass numbers the area of relation N as this plus N.
inline constexpr int64_t kRelationAreaBase = 3600000000;
// The radius around a place that has no boundary (a way or a node).
inline constexpr int kAroundMetres = 20000;

struct SearchArea {
  std::string statement;  // "area(3600000123)->.a;" for a relation, else empty
  std::string filter;     // "(area.a)" or "(around:20000,<lat>,<lon>)"
};

// The area of the first place Nominatim found; nullopt when a point's
// coordinates are not plain decimal numbers and so cannot go into a query.
std::optional<SearchArea> searchArea(const nominatimPlace& place);

// The query text for the keyword alternation ("plumb|pipe") in `area`.
std::string overpassQuery(const SearchArea& area, std::string_view alternation);

}  // namespace pemberlox
