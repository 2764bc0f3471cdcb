// Lengths counted in Unicode code points rather than bytes, for the limits
// users see (a template's name, a key's last characters): a cut never splits
// a character. Text is expected to be UTF-8; a stray byte counts as one code
// point. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace pemberlox {

// The first `n` code points of `s` (all of `s` when it has fewer).
std::string_view firstCodePoints(std::string_view s, size_t n);
// The last `n` code points of `s` (all of `s` when it has fewer).
std::string_view lastCodePoints(std::string_view s, size_t n);
// How many code points `s` holds.
size_t countCodePoints(std::string_view s);

}  // namespace pemberlox
