// ASCII case folding for keys, hosts, schemes and words that are compared
// without regard to case. Bytes outside A-Z (UTF-8 included) stay as they are.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// `s` with A-Z turned into a-z; every other byte unchanged.
std::string lowerAscii(std::string_view s);

}  // namespace pemberlox
