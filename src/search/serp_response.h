// The part of a SerpApi Google Maps answer that the program reads, and its
// lenient decoding: SerpApi's answers vary, so a value of an unexpected type
// leaves only that one field empty, and a body that is not JSON at all (or
// was cut short) decodes as an empty answer. Values and pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"

namespace pemberlox {

// One business of an answer ("local_results" entry or "place_results").
struct serpLocal {
  std::string title;
  std::string placeId;
  // "data_cid" as text: a string as sent; a number as its decimal integer
  // text (see cidText); empty for anything else.
  std::string dataCid;
  std::string address;
  std::string phone;
  std::string website;
  double rating = 0;
  int64_t reviews = 0;
  std::string type;  // "type", or the first text when it is sent as a list
  std::vector<std::string> types;
  double lat = 0;  // "gps_coordinates"; 0 when absent
  double lng = 0;
};

struct serpResponse {
  std::string error;
  std::vector<serpLocal> localResults;
  std::optional<serpLocal> placeResults;
  std::string next;  // "serpapi_pagination"."next": SerpApi's address of the next page
};

// Decodes an answer body leniently (see above). Never fails.
serpResponse decodeSerpResponse(std::string_view body);

// The cid text of a "data_cid" value: a string unchanged; a number as a
// decimal integer with no fraction or exponent (an integer literal keeps all
// its digits, since cids use the whole 64-bit range; another number is its
// double value rounded to an integer); empty for any other value.
std::string cidText(const JsonValue& v);

}  // namespace pemberlox
