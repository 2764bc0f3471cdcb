// The value of one JSON number, worked out from its text without RapidJSON's
// own conversion, which reads outside its tables on long or tiny numbers.
// An integer (no fraction, no exponent) that fits 64 bits stays an integer;
// anything else becomes the double nearest to it, correctly rounded however
// many digits it has. Stateless and thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pemberlox {

struct JsonNumber {
  enum class Kind { kSigned, kUnsigned, kDouble };
  Kind kind = Kind::kDouble;
  int64_t i = 0;   // kSigned: a negative integer
  uint64_t u = 0;  // kUnsigned: an integer from 0 up
  double d = 0;    // kDouble
};

// `text` must already follow JSON's number grammar (the parser checks it).
// Gives nullopt for a number whose magnitude is beyond the largest double; a
// number too close to zero for any double reads as zero of its sign.
std::optional<JsonNumber> readJsonNumber(std::string_view text);

// The number as an integer in [lo, hi]: an integer of that range, or a double
// with no fraction inside it; nullopt for anything else.
std::optional<int64_t> integralValue(const JsonNumber& n, int64_t lo, int64_t hi);

// The number as a double (an integer converted to the nearest one).
double doubleValue(const JsonNumber& n);

}  // namespace pemberlox
