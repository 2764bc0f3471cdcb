#include "base/code_points.h"

#include "base/utf8.h"

namespace pemberlox {
namespace {

// The length in bytes of the code point that starts at s[i]: a valid UTF-8
// sequence, or one byte of anything else (not the maximal subpart: each
// stray byte counts, as the header promises).
size_t codePointAt(std::string_view s, size_t i) {
  const Utf8Char c = decodeUtf8(s, i);
  return c.wellFormed ? c.len : 1;
}

}  // namespace

std::string_view firstCodePoints(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += codePointAt(s, i);
  return s.substr(0, i);
}

std::string_view lastCodePoints(std::string_view s, size_t n) {
  const size_t total = countCodePoints(s);
  if (total <= n) return s;
  // Walking forward keeps the byte-of-anything-else rule the same both ways.
  size_t i = 0;
  for (size_t skip = total - n; skip > 0; --skip) i += codePointAt(s, i);
  return s.substr(i);
}

size_t countCodePoints(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) i += codePointAt(s, i);
  return count;
}

}  // namespace pemberlox
