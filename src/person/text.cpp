#include "person/text.h"

#include <cstdint>

#include "base/lower_case.h"
#include "base/utf8.h"

namespace pemberlox {

namespace {

// Georgian has capitals (Mtavruli) for all-capital text only: a word whose
// letters were lowered to Mkhedruli keeps its first letter small.
constexpr char32_t kMkhedruliFirst = 0x10D0;
constexpr char32_t kMkhedruliLast = 0x10FF;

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
  if (len == 0 || i + len > s.size()) return {c, 0};
  uint32_t cp = c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {c, 0};
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  return {cp, len};
}

// The capital a title word starts with: the letter that lowerText lowers to
// `cp`, so lowering the tidied word gives the same word back.
char32_t firstLetterCapital(char32_t cp) {
  if (cp >= kMkhedruliFirst && cp <= kMkhedruliLast) return cp;
  return capitalOf(cp);
}

}  // namespace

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
  return lowerCase(s);
}

std::string upperFirst(std::string_view s) {
  if (s.empty()) return "";
  const CodePoint p = decodeAt(s, 0);
  if (p.len == 0) return std::string(s);
  const char32_t capital = firstLetterCapital(p.cp);
  if (capital == p.cp) return std::string(s);
  std::string out;
  appendUtf8(out, capital);
  out += s.substr(p.len);
  return out;
}

bool startsWithFoldAscii(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFoldAscii(s.substr(0, prefix.size()), prefix);
}

}  // namespace pemberlox
