// Small text helpers for the directory sources: trimming white space the way
// a user expects from names and tags (Unicode spaces included) and ASCII case
// folding for the keys and words the sources compare. Pure functions;
// thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// `s` without white space at either end: ASCII blanks and controls \t \n \v
// \f \r, and the Unicode spaces (U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
std::string_view trimSpace(std::string_view s);

// `s` with A-Z turned into a-z; every other byte unchanged.
std::string asciiLower(std::string_view s);

}  // namespace pemberlox
