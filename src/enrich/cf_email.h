// decodeCFEmail: reads the addresses that hosting front ends hide from
// harvesters in a data-cfemail attribute (hex bytes; the first is a key that is
// exclusive-or-ed with each following byte). Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// The hidden text, or empty text when `hex` is not hexadecimal, holds fewer
// than two bytes, or decodes to bytes that are not valid UTF-8.
std::string decodeCFEmail(std::string_view hex);

}  // namespace pemberlox
