// UTF-8 repair for text from outside (web pages, files, request bodies):
// patterns and JSON need valid UTF-8, and browsers show each invalid byte
// sequence as U+FFFD, so that is what we do too; and the small coding helpers
// the decoders of references and escapes share. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pemberlox {

// True when `s` is valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view s);
// `s` with every invalid byte sequence replaced by U+FFFD (EF BF BD), the way
// the WHATWG decoder does it (maximal subparts). Returns `s` unchanged when valid.
std::string toValidUtf8(std::string_view s);

// Appends the UTF-8 bytes of code point `cp` (which must be a valid scalar value).
void appendUtf8(std::string& out, char32_t cp);

// The value of one hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// The length (2 to 4) of the valid multi-byte sequence that starts at `p`
// (which holds `n` >= 1 bytes, the first one not ASCII), or 0 when there is
// none; then `*subpart` gets the length of the maximal subpart there: the lead
// byte and the continuation bytes that could still have begun a valid
// sequence (at least 1). Shared by the validator, the repair and the JSON writer.
inline std::size_t utf8SequenceLength(const unsigned char* p, std::size_t n, std::size_t* subpart) {
  const unsigned char c = p[0];
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0)
      lo = 0xA0;  // overlong
    else if (c == 0xED)
      hi = 0x9F;  // surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0)
      lo = 0x90;  // overlong
    else if (c == 0xF4)
      hi = 0x8F;  // past U+10FFFF
  } else {
    *subpart = 1;
    return 0;
  }
  if (n < 2 || p[1] < lo || p[1] > hi) {
    *subpart = 1;
    return 0;
  }
  for (std::size_t i = 2; i < len; ++i) {
    if (i >= n || (p[i] & 0xC0) != 0x80) {
      *subpart = i;
      return 0;
    }
  }
  return len;
}

}  // namespace pemberlox
