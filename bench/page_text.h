// Filler text for the benchmarks' synthetic web pages: sentences of words
// drawn from a benchmark's own list, and short hexadecimal ids as page
// builders put in class names. Deterministic for a given generator.
#pragma once

#include <cstdio>
#include <iterator>
#include <random>
#include <string>

namespace pemberlox {

// `n` words of `words`, blank-separated, ending with ". ".
template <size_t N>
std::string randomSentence(std::mt19937& rng, const char* const (&words)[N], int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += words[rng() % N];
    s += i + 1 < n ? " " : ". ";
  }
  return s;
}

// Six lower-case hexadecimal digits.
inline std::string hexId(std::mt19937& rng) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(rng() & 0xFFFFFF));
  return buf;
}

}  // namespace pemberlox
