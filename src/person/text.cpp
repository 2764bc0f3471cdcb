#include "person/text.h"

#include "base/lower_case.h"
#include "base/utf8.h"

namespace pemberlox {

namespace {

// Georgian has capitals (Mtavruli) for all-capital text only: a word whose
// letters were lowered to Mkhedruli keeps its first letter small.
constexpr char32_t kMkhedruliFirst = 0x10D0;
constexpr char32_t kMkhedruliLast = 0x10FF;
// U+00A0, a blank that collapseBlanks treats like a space.
constexpr char32_t kNoBreakSpace = 0xA0;

// The capital a title word starts with: the letter that lowerText lowers to
// `cp`, so lowering the tidied word gives the same word back.
char32_t firstLetterCapital(char32_t cp) {
  if (cp >= kMkhedruliFirst && cp <= kMkhedruliLast) return cp;
  return capitalOf(cp);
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
    const Utf8Char c = decodeUtf8(s, i);
    if (c.wellFormed && (c.cp == ' ' || c.cp == '\t' || c.cp == kNoBreakSpace)) {
      if (!inRun) out += ' ';
      inRun = true;
    } else {
      out += s.substr(i, c.len);
      inRun = false;
    }
    i += c.len;
  }
  return out;
}

std::string lowerText(std::string_view s) {
  return lowerCase(s);
}

std::string upperFirst(std::string_view s) {
  if (s.empty()) return "";
  // Ill-formed first bytes are no letter (an overlong "a" stays as it is).
  const Utf8Char first = decodeUtf8(s, 0);
  if (!first.wellFormed) return std::string(s);
  const char32_t capital = firstLetterCapital(first.cp);
  if (capital == first.cp) return std::string(s);
  std::string out;
  appendUtf8(out, capital);
  out += s.substr(first.len);
  return out;
}

bool startsWithFoldAscii(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equalFoldAscii(s.substr(0, prefix.size()), prefix);
}

}  // namespace pemberlox
