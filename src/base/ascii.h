// ASCII case folding for keys, hosts, schemes and words that are compared
// without regard to case. Bytes outside A-Z (UTF-8 included) stay as they are.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// `c` with A-Z turned into a-z; every other byte unchanged.
constexpr char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with A-Z turned into a-z; every other byte unchanged.
std::string lowerAscii(std::string_view s);

// Whether `a` and `b` are equal when A-Z and a-z count as the same.
bool equalFoldAscii(std::string_view a, std::string_view b);

}  // namespace pemberlox
