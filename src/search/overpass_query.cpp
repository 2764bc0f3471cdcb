#include "search/overpass_query.h"

#include <fmt/format.h>
#include <re2/re2.h>

namespace pemberlox {
namespace {

// Objects carrying any of these keys are businesses of some kind.
constexpr std::string_view kKeyFilter =
    R"([~"^(shop|office|craft|amenity|healthcare|company|tourism|leisure|club)$"~"."])";

// Tags, centre, at most 400 objects, 90 seconds on the server.
constexpr const char* kQueryTemplate =
    "[out:json][timeout:90];{0}(\n"
    "nwr[\"name\"~\"{1}\",i]{2}{3};\n"
    "nwr[\"shop\"~\"{1}\",i][\"name\"]{3};\n"
    "nwr[\"craft\"~\"{1}\",i][\"name\"]{3};\n"
    "nwr[\"office\"~\"{1}\",i][\"name\"]{3};\n"
    "nwr[\"amenity\"~\"{1}\",i][\"name\"]{3};\n"
    ");out center tags 400;";

// Nominatim writes coordinates as plain decimals; anything else would change
// the query rather than name a point.
const RE2& decimalPattern() {
  static const RE2 re(R"(-?[0-9]+(\.[0-9]+)?)");
  return re;
}

}  // namespace

std::optional<SearchArea> searchArea(const nominatimPlace& place) {
  if (place.osmType == "relation") {
    // Unsigned, so that an absurd id wraps instead of overflowing.
    const auto area = static_cast<int64_t>(static_cast<uint64_t>(kRelationAreaBase) +
                                           static_cast<uint64_t>(place.osmId));
    return SearchArea{fmt::format("area({})->.a;", area), "(area.a)"};
  }
  if (!RE2::FullMatch(place.lat, decimalPattern()) ||
      !RE2::FullMatch(place.lon, decimalPattern())) {
    return std::nullopt;
  }
  return SearchArea{"", fmt::format("(around:{},{},{})", kAroundMetres, place.lat, place.lon)};
}

std::string overpassQuery(const SearchArea& area, std::string_view alternation) {
  return fmt::format(fmt::runtime(kQueryTemplate), area.statement, alternation, kKeyFilter,
                     area.filter);
}

}  // namespace pemberlox
