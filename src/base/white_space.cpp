#include "base/white_space.h"

#include <cstddef>

#include "base/utf8.h"

namespace pemberlox {
namespace {

// The white-space code points: ASCII \t \n \v \f \r and blank, and Unicode's
// other spaces and line breaks that text copied from pages brings along.
// Only a well-formed sequence is a space: ill-formed bytes read as U+FFFD.
bool isSpace(const Utf8Char& c) {
  const char32_t cp = c.cp;
  return c.wellFormed && (cp == ' ' || (cp >= '\t' && cp <= '\r') || cp == 0x85 || cp == 0xA0 ||
                          cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                          cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000);
}

}  // namespace

size_t spaceAt(std::string_view s, size_t i) {
  const Utf8Char c = decodeUtf8(s, i);
  return isSpace(c) ? c.len : 0;
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    const size_t n = spaceAt(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  // The end of the last character that is not white space.
  size_t end = 0;
  for (size_t i = 0; i < s.size();) {
    const Utf8Char c = decodeUtf8(s, i);
    i += c.len;
    if (!isSpace(c)) end = i;
  }
  return s.substr(0, end);
}

}  // namespace pemberlox
