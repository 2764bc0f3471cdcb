#include "outreach/city_of.h"

#include <re2/re2.h>

#include <array>

#include "base/white_space.h"

namespace pemberlox {
namespace {

// Address parts that are no city: a state code with an optional ZIP or ZIP+4,
// a part that begins with a ZIP, and the country.
const std::array<RE2, 3>& notCityPatterns() {
  static const std::array<RE2, 3> patterns = {
      RE2(R"(^[A-Za-z]{2}\s*\d{0,5}(-\d{4})?$)"),
      RE2(R"(^\d{5})"),
      RE2(R"((?i)^(usa|united states)$)"),
  };
  return patterns;
}

bool isCity(std::string_view part) {
  if (part.empty()) return false;
  for (const RE2& re : notCityPatterns())
    if (RE2::PartialMatch(part, re)) return false;
  return true;
}

}  // namespace

std::string cityOf(std::string_view address) {
  std::string_view city;
  while (true) {
    const size_t comma = address.find(',');
    const std::string_view part = trimSpace(address.substr(0, comma));
    if (isCity(part)) city = part;
    if (comma == std::string_view::npos) break;
    address.remove_prefix(comma + 1);
  }
  return std::string(city);
}

}  // namespace pemberlox
