// cityOf: the city part of a one-line postal address, as the e-mail templates'
// "{city}" and the CSV files' "City" column show it. The interface's previews
// apply the same rule, so it is spelled out here in full:
//   1. split the address at every ","; trim each part of white space (the
//      characters listed in base/white_space.h: ASCII \t \n \v \f \r and blank,
//      U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F,
//      U+3000);
//   2. drop the parts that are empty, that fully match
//      ^[A-Za-z]{2}\s*\d{0,5}(-\d{4})?$ (a state code with an optional ZIP or
//      ZIP+4; \s and \d in their ASCII sense), that begin with five ASCII
//      digits, or that are "usa" or "united states" in any ASCII letter case;
//   3. the last part left is the city; none left gives "".
// Pure function over built-once patterns; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

std::string cityOf(std::string_view address);

}  // namespace pemberlox
