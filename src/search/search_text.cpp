/*
 * Folds by comparing byte values, so the locale has no influence on the result.
 */
#include "search/search_text.h"

#include <cstddef>

namespace pemberlox {
std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace pemberlox
