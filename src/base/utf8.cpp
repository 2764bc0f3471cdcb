#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace pemberlox {

namespace {

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

// Index of the first byte at or after `i` that is not ASCII, or `n`. Most text
// is ASCII, so it is skipped 32, then eight bytes at a time (a whole data file
// goes through here when it is opened).
std::size_t skipAscii(const unsigned char* p, std::size_t n, std::size_t i) {
  while (i + 32 <= n) {
    uint64_t w[4];
    std::memcpy(w, p + i, 32);
    if ((w[0] | w[1] | w[2] | w[3]) & kHighBits) break;
    i += 32;
  }
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & kHighBits) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Index of the first byte of the first invalid sequence, or s.size() when valid.
std::size_t firstInvalid(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (;;) {
    i = skipAscii(p, n, i);
    if (i >= n) return n;
    const Utf8Char c = decodeUtf8(s, i);
    if (!c.wellFormed) return i;
    i += c.len;
  }
}

}  // namespace

bool isValidUtf8(std::string_view s) {
  return firstInvalid(s) == s.size();
}

std::string toValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = firstInvalid(s);
  if (i == n) return std::string(s);
  std::string out;
  out.reserve(n + n / 8 + 3);
  out.append(s.data(), i);
  while (i < n) {
    const std::size_t start = i;
    i = skipAscii(p, n, i);
    std::size_t subpart = 0;
    while (i < n) {
      const Utf8Char c = decodeUtf8(s, i);
      if (!c.wellFormed) {
        subpart = c.len;
        break;
      }
      i += c.len;
    }
    out.append(s.data() + start, i - start);
    if (i < n) {
      out.append(kReplacementChar);
      i += subpart;
    }
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace pemberlox
