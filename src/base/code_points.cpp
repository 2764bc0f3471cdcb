#include "base/code_points.h"

#include "base/utf8.h"

namespace pemberlox {
namespace {

// The length in bytes of the code point that starts at s[i]: a valid UTF-8
// sequence, or one byte of anything else.
size_t codePointAt(std::string_view s, size_t i) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  if (p[0] < 0x80) return 1;
  size_t subpart;
  const size_t len = utf8SequenceLength(p, s.size() - i, &subpart);
  return len == 0 ? 1 : len;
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
