/*
 * Splits, collapses and recases UTF-8 text by walking it by byte offset. The case functions decode
 * one code point with decodeAt, map it by fixed ranges in toLower or toUpper and append the result
 * as UTF-8, so no locale is involved. Where decodeAt reports length 0, the bytes are copied as
 * they are and nothing is lost. A mapped letter may take fewer bytes than before, so offsets into
 * the input do not hold for the output.
 */
#include "person/text.h"

#include <cstdint>

#include "base/utf8.h"

namespace pemberlox {

namespace {


struct CodePoint {
  uint32_t cp;
  size_t len;  // 0 when the bytes at the position are no valid sequence
};

// Decodes the code point at s[i] (up to four bytes, no validation of
// overlong forms: the text comes from toValidUtf8 or JSON parsing).
CodePoint decodeAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  // Stray continuation bytes (0x80 to 0xBF) have no length. The size test must come before the
  // loop, which would otherwise read past the end of a cut-off sequence.
  if (len == 0 || i + len > s.size()) return {c, 0};
  // Strips the length bits from the lead byte. For C3 A9 the mask is 0x1F and leaves 3; the loop
  // then makes (3 << 6) | 0x29 = 0xE9, the letter é.
  uint32_t cp = c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {c, 0};
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  return {cp, len};
}

// Latin Extended-A pairs capitals with the small letter after them, except in
// two runs where the capital is the odd code point.
bool latinExtACapitalIsOdd(uint32_t cp) {
  return (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
}

// The exceptions are code points without a partner at the usual distance: 0xD7 is the
// multiplication sign, 0x130 (dotted capital I) becomes a plain "i", and the small form of 0x178
// lies back in Latin-1.
uint32_t toLower(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp < 0xC0) return cp;
  if (cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp == 0x130) return 'i';
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x100 && cp <= 0x17E && cp != 0x138 && cp != 0x149) {
    // For example 0x141 is odd and in an odd run, so it is a capital and becomes 0x142; 0x142
    // itself stays.
    const bool capital = latinExtACapitalIsOdd(cp) ? (cp & 1) : !(cp & 1);
    return capital ? cp + 1 : cp;
  }
  if (cp == 0x386) return 0x3AC;
  if (cp >= 0x388 && cp <= 0x38A) return cp + 37;
  if (cp == 0x38C) return 0x3CC;
  if (cp == 0x38E || cp == 0x38F) return cp + 63;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 32;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  return cp;
}

// 0x131, the dotless i, is left out because the pair rule would turn it into 0x130, the dotted
// capital. The final sigma 0x3C2 is left out because 32 below it there is no letter.
uint32_t toUpper(uint32_t cp) {
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp < 0xE0) return cp;
  if (cp <= 0xFE && cp != 0xF7) return cp - 32;
  if (cp == 0xFF) return 0x178;
  if (cp >= 0x101 && cp <= 0x17E && cp != 0x138 && cp != 0x149 && cp != 0x131) {
    const bool small = latinExtACapitalIsOdd(cp) ? !(cp & 1) : (cp & 1);
    return small ? cp - 1 : cp;
  }
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 32;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 32;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 80;
  return cp;
}

}  // namespace

// The words are views into the caller's text, which must outlive them. While start is npos no word
// is open.
std::vector<std::string_view> splitFields(std::string_view s) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  for (size_t i = 0; i < s.size();) {
    const size_t n = spaceAt(s, i);
    if (n > 0) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
      i += n;
    } else {
      if (start == std::string_view::npos) start = i;
      ++i;
    }
  }
  // The last word has no white space after it to close it.
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string collapseBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool inRun = false;
  for (size_t i = 0; i < s.size();) {
    size_t n = 0;
    if (s[i] == ' ' || s[i] == '\t') {
      n = 1;
    } else if (s[i] == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {
      n = 2;
    }
    if (n > 0) {
      // Only the first blank of a run writes the space, so a lone tab also becomes a space.
      if (!inRun) out += ' ';
      inRun = true;
      i += n;
    } else {
      out += s[i];
      inRun = false;
      ++i;
    }
  }
  return out;
}

std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const CodePoint p = decodeAt(s, i);
    if (p.len == 0) {
      // Moves on by a single byte, since a valid sequence may begin at the next one.
      out += s[i++];
      continue;
    }
    appendUtf8(out, toLower(p.cp));
    i += p.len;
  }
  return out;
}

std::string upperFirst(std::string_view s) {
  if (s.empty()) return "";
  const CodePoint p = decodeAt(s, 0);
  if (p.len == 0) return std::string(s);
  std::string out;
  appendUtf8(out, toUpper(p.cp));
  out += s.substr(p.len);
  return out;
}

bool startsWithFoldAscii(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFoldAscii(s.substr(0, prefix.size()), prefix);
}

}  // namespace pemberlox
