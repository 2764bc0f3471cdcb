/*
 * Folding goes byte by byte through the header's single-character lowerAscii, so the locale plays
 * no part and lengths never change.
 */
#include "base/ascii.h"

namespace pemberlox {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool equalFoldAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace pemberlox
