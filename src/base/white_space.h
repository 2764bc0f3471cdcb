// White space as people's text carries it: ASCII blanks and line breaks, and
// the no-break and wide spaces that names and addresses copied from web pages
// and spreadsheets bring along. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace pemberlox {

// The length in bytes of the white-space character (ASCII or Unicode) that
// starts at s[i], or 0 when none starts there. Requires: i < s.size().
size_t spaceAt(std::string_view s, size_t i);

// `s` without the white space (ASCII or Unicode) at both ends.
std::string_view trimSpace(std::string_view s);

}  // namespace pemberlox
