// Small text helpers for the directory sources: trimming white space the way
// a user expects from names and tags (Unicode spaces included, from
// base/white_space.h) and ASCII case folding for the keys and words the
// sources compare. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "base/white_space.h"

namespace pemberlox {

// `s` with A-Z turned into a-z; every other byte unchanged.
std::string asciiLower(std::string_view s);

}  // namespace pemberlox
