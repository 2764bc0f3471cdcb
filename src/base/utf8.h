// UTF-8 for the whole program: the one decoder (decodeUtf8), the encoder, and
// the repair of text from outside (web pages, files, request bodies):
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

// One character read from UTF-8 text by decodeUtf8.
struct Utf8Char {
  char32_t cp;      // the code point; kReplacementCodePoint for ill-formed bytes
  std::size_t len;  // bytes read: the whole sequence, or the maximal subpart (1 to 3)
  bool wellFormed;  // false for ill-formed bytes (then `cp` is U+FFFD)
};

// What ill-formed bytes stand for, as browsers show them.
inline constexpr char32_t kReplacementCodePoint = 0xFFFD;

// The character that starts at s[at] (requires at < s.size()). A well-formed
// sequence is ASCII or a lead byte C2-F4 with its continuation bytes, the
// second one narrowed so that no overlong form (E0 80-9F, F0 80-8F), no
// surrogate (ED A0-BF, U+D800-U+DFFF) and nothing past U+10FFFF (F4 90-BF)
// is read. Anything else is ill-formed and read by the WHATWG rule of maximal
// subparts: the lead byte and those continuation bytes that could still have
// begun a well-formed sequence make one U+FFFD, at least one byte of it
// ("\xF0\x9F\x98" at the end is one; "\xE0\x80" is two; a stray continuation
// byte, C0, C1 and F5-FF are one each). So decoding from the start and going
// on by `len` reads every byte once, the way toValidUtf8 repairs the text.
// The one UTF-8 decoder of the program; callers with a rule of their own for
// ill-formed bytes build it on `wellFormed` and `len`.
inline Utf8Char decodeUtf8(std::string_view s, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  const std::size_t n = s.size() - at;
  const unsigned char c = p[0];
  if (c < 0x80) return {c, 1, true};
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
    return {kReplacementCodePoint, 1, false};
  }
  if (n < 2 || p[1] < lo || p[1] > hi) return {kReplacementCodePoint, 1, false};
  // The lead byte's value bits: 5, 4 or 3 of them.
  char32_t cp = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (i >= n || (p[i] & 0xC0) != 0x80) return {kReplacementCodePoint, i, false};
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return {cp, len, true};
}

}  // namespace pemberlox
