#include "store/confidence.h"

#include <cstdint>

namespace pemberlox {

namespace {

// The code point starting at s[i] when it is one of Unicode's white-space
// characters beyond ASCII, with its length in bytes; 0 otherwise. Names copied
// from web pages often carry no-break and other wide spaces.
size_t unicodeSpaceAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  if (left >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (left < 3) return 0;
  const uint32_t cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return 0;
  const bool space = cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return space ? 3 : 0;
}

bool asciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// True when the text holds nothing but white space (ASCII or Unicode).
bool blank(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (asciiSpace(s[i])) {
      ++i;
    } else if (size_t n = unicodeSpaceAt(s, i)) {
      i += n;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string foundConfidence(const Person* p) {
  if (p == nullptr || blank(p->name)) return "";
  return std::string(blank(p->title) ? kConfidenceLow : kConfidenceHigh);
}

std::string normConfidence(const Lead& l) {
  if (blank(l.contactName)) return "";
  if (l.contactConfidence == kConfidenceHigh || l.contactConfidence == kConfidenceLow) {
    return l.contactConfidence;
  }
  if (l.contactSource == kContactSourceManual) return std::string(kConfidenceHigh);
  // As foundConfidence of the lead's contact, whose name is known not blank.
  return std::string(blank(l.contactTitle) ? kConfidenceLow : kConfidenceHigh);
}

}  // namespace pemberlox
