// The page's template filling, transcribed into plain C++ line by line for the
// fuzz target that holds the drafts export (fillTemplate) against it: `fill`
// of the page's scripts (src/ui/js) and the helpers it calls (trimSpace with
// TRIM_RE and WORD_RE over the WS class, cityOf with NOT_CITY, confidenceOf,
// lowerText, and lowerCase of lower_case.js). It keeps the
// JavaScript semantics that matter: strings are UTF-16 code units; a regular
// expression with the "u" flag steps by code points, one without it by code
// units; a class lists exactly what the page's source lists ("\s" is not
// used, [\t\n\f\r ] is spelled out); "i" with "u" compares by Unicode's simple
// case folding. Nothing here calls the program's own rules, except the one
// generated lower-case table, which the page ships as lower_case_table.js.
// Header-only; pure functions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/lower_case.h"
#include "base/utf8.h"

namespace pemberlox::page_model {

// A JavaScript string: UTF-16 code units.
using JsString = std::u16string;

// The fields of a lead that the page's fill reads, as JSON.parse gave them
// (a field the server left out is undefined, which the page reads as "").
struct PageLead {
  JsString name, category, address, contactName, contactTitle, contactSource, contactConfidence;
};

inline bool isHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
inline bool isLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point at s[i] and its length in code units, as codePointAt and a
// "u" regular expression read it: a lone surrogate is a code point of its own.
struct JsCodePoint {
  char32_t cp;
  size_t units;
};
inline JsCodePoint codePointAt(const JsString& s, size_t i) {
  if (isHighSurrogate(s[i]) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
    return {0x10000 + ((static_cast<char32_t>(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00), 2};
  }
  return {s[i], 1};
}

// String.fromCodePoint.
inline JsString fromCodePoint(char32_t cp) {
  if (cp < 0x10000) return JsString(1, static_cast<char16_t>(cp));
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

// The string JSON.parse gives for a JSON string of valid UTF-8 `text`.
inline JsString fromUtf8(std::string_view text) {
  JsString out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    out += fromCodePoint(c.cp);
    i += c.len;
  }
  return out;
}

// The UTF-8 of what the page shows for `s`, as TextEncoder writes it: a lone
// surrogate becomes U+FFFD.
inline std::string toUtf8(const JsString& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    const JsCodePoint c = codePointAt(s, i);
    const bool lone = c.cp >= 0xD800 && c.cp <= 0xDFFF;
    appendUtf8(out, lone ? kReplacementCodePoint : c.cp);
    i += c.units;
  }
  return out;
}

// ---- the text helpers the page shares with the program's rules

// const WS = "\\t-\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
inline bool inWs(char32_t c) {
  return (c >= '\t' && c <= '\r') || c == ' ' || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Where a run of [WS] code points ("u" flag) starting at `i` ends.
inline size_t wsRunEnd(const JsString& s, size_t i) {
  while (i < s.size()) {
    const JsCodePoint c = codePointAt(s, i);
    if (!inWs(c.cp)) break;
    i += c.units;
  }
  return i;
}

// const TRIM_RE = new RegExp("^[" + WS + "]+|[" + WS + "]+$", "gu");
// const trimSpace = (s) => String(s || "").replace(TRIM_RE, "");
// The global replace tries a match at each index from the left (stepping a
// code point when none starts there) and goes on after each match.
inline JsString trimSpace(const JsString& s) {
  JsString out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t run = wsRunEnd(s, i);
    // ^[WS]+ at the start; [WS]+$ where the greedy run (no shorter one
    // could) reaches the end.
    if (run > i && (i == 0 || run == s.size())) {
      i = run;
      continue;
    }
    if (run > i) {
      // A run that stops short of the end fails [WS]+$ at each of its
      // indexes alike, so it is kept whole (and the scan stays linear).
      out.append(s, i, run - i);
      i = run;
      continue;
    }
    const JsCodePoint c = codePointAt(s, i);
    out.append(s, i, c.units);
    i += c.units;
  }
  return out;
}

// trimmed.match(WORD_RE)[0], WORD_RE = new RegExp("^[^" + WS + "]*", "u").
inline JsString firstWord(const JsString& s) {
  size_t i = 0;
  while (i < s.size()) {
    const JsCodePoint c = codePointAt(s, i);
    if (inWs(c.cp)) break;
    i += c.units;
  }
  return s.substr(0, i);
}

// ---- NOT_CITY and cityOf

inline bool isAsciiLetter(char16_t u) {
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
// \d, with or without "u".
inline bool isDigit(char16_t u) {
  return u >= '0' && u <= '9';
}

// `(-\d{4})?$` at s[i].
inline bool zipTailMatches(const JsString& s, size_t i) {
  if (i + 5 == s.size() && s[i] == '-' && isDigit(s[i + 1]) && isDigit(s[i + 2]) &&
      isDigit(s[i + 3]) && isDigit(s[i + 4])) {
    return true;
  }
  return i == s.size();
}

// /^[A-Za-z]{2}[\t\n\f\r ]*\d{0,5}(-\d{4})?$/ (code units), with the
// backtracking of its two counted parts tried out in full.
inline bool isStateAndZip(const JsString& s) {
  if (s.size() < 2 || !isAsciiLetter(s[0]) || !isAsciiLetter(s[1])) return false;
  size_t blanksEnd = 2;
  while (blanksEnd < s.size() &&
         (s[blanksEnd] == '\t' || s[blanksEnd] == '\n' || s[blanksEnd] == '\f' ||
          s[blanksEnd] == '\r' || s[blanksEnd] == ' ')) {
    ++blanksEnd;
  }
  for (size_t b = blanksEnd + 1; b-- > 2;) {
    size_t digits = 0;
    while (digits < 5 && b + digits < s.size() && isDigit(s[b + digits])) ++digits;
    for (size_t d = digits + 1; d-- > 0;) {
      if (zipTailMatches(s, b + d)) return true;
    }
  }
  return false;
}

// /^\d{5}/
inline bool startsWithZip(const JsString& s) {
  if (s.size() < 5) return false;
  for (size_t i = 0; i < 5; ++i)
    if (!isDigit(s[i])) return false;
  return true;
}

// Canonicalize under "i" and "u": Unicode's simple case folding
// (CaseFolding.txt, statuses C and S). Only what folds onto an ASCII letter
// matters to the one pattern below: the capitals, U+017F LATIN SMALL LETTER
// LONG S (to "s") and U+212A KELVIN SIGN (to "k"); U+0130 has no simple
// folding, so it matches no "i".
inline char32_t foldTowardAscii(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  if (c == 0x017F) return 's';
  if (c == 0x212A) return 'k';
  return c;
}

// /^(usa|united states)$/iu
inline bool isCountry(const JsString& s) {
  for (const std::u16string_view word :
       {std::u16string_view(u"usa"), std::u16string_view(u"united states")}) {
    size_t i = 0, k = 0;
    while (i < s.size() && k < word.size()) {
      const JsCodePoint c = codePointAt(s, i);
      if (foldTowardAscii(c.cp) != word[k]) break;
      i += c.units;
      ++k;
    }
    if (i == s.size() && k == word.size()) return true;
  }
  return false;
}

// String(address || "").split(",")
inline std::vector<JsString> splitAtCommas(const JsString& s) {
  std::vector<JsString> parts;
  size_t start = 0;
  for (size_t comma; (comma = s.find(u',', start)) != JsString::npos; start = comma + 1)
    parts.push_back(s.substr(start, comma - start));
  parts.push_back(s.substr(start));
  return parts;
}

// function cityOf(address)
inline JsString cityOf(const JsString& address) {
  JsString city;
  for (const JsString& raw : splitAtCommas(address)) {
    const JsString part = trimSpace(raw);
    if (!part.empty() && !(isStateAndZip(part) || startsWithZip(part) || isCountry(part)))
      city = part;
  }
  return city;
}

// ---- confidenceOf, lowerText; lowerCase of lower_case.js

inline JsString confidenceOf(const PageLead& lead) {
  if (trimSpace(lead.contactName).empty()) return u"";
  if (lead.contactConfidence == u"high" || lead.contactConfidence == u"low")
    return lead.contactConfidence;
  return lead.contactSource == u"manual" || !trimSpace(lead.contactTitle).empty() ? u"high"
                                                                                  : u"low";
}

// for (const ch of s): code points, a lone surrogate as itself; each lowered
// by the shared table (lowerCodePoint is the program's lookup of it).
inline JsString lowerCase(const JsString& s) {
  JsString out;
  for (size_t i = 0; i < s.size();) {
    const JsCodePoint ch = codePointAt(s, i);
    const char32_t lower = lowerCodePoint(ch.cp);
    if (lower == ch.cp)
      out.append(s, i, ch.units);
    else
      out += fromCodePoint(lower);
    i += ch.units;
  }
  return out;
}

// ---- fill

inline JsString orElse(const JsString& value, std::u16string_view fallback) {
  return value.empty() ? JsString(fallback) : value;
}

// const PLACEHOLDER_RE = /\{(first_name|business|category|city)\}/g, the text
// replaced with a function, so the values go in literally.
inline JsString fill(const JsString& text, const PageLead& lead) {
  const JsString firstName =
      confidenceOf(lead) == u"high" ? firstWord(trimSpace(lead.contactName)) : JsString();
  const std::pair<std::u16string_view, JsString> values[] = {
      {u"first_name", orElse(firstName, u"there")},
      {u"business", lead.name},
      {u"category", orElse(lowerCase(lead.category), u"business")},
      {u"city", orElse(cityOf(lead.address), u"your area")},
  };
  JsString out;
  size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    if (text[i] == '{') {
      const std::u16string_view rest = std::u16string_view(text).substr(i + 1);
      for (const auto& [key, value] : values) {
        if (rest.starts_with(key) && rest.size() > key.size() && rest[key.size()] == '}') {
          out += value;
          i += 1 + key.size() + 1;
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += text[i++];  // no "u" flag: the search steps by code units
  }
  return out;
}

}  // namespace pemberlox::page_model
