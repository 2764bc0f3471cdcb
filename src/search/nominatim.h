// Nominatim's geocoding answer: the places found for a place name, best
// first. Decoding is strict: an answer that is not a list of places, or whose
// known keys hold values of other types, fails whole. Pure function;
// thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace pemberlox {

struct nominatimPlace {
  std::string osmType;  // "relation", "way" or "node"
  int64_t osmId = 0;
  std::string lat;  // decimal text as Nominatim writes it
  std::string lon;
  std::vector<std::string> boundingBox;
  std::string displayName;
};

// The places of the first JSON value of `body`.
Result<std::vector<nominatimPlace>> decodeNominatim(std::string_view body);

}  // namespace pemberlox
