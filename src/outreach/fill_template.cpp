/*
 * Fills an e-mail text in one pass, with the four placeholder values worked out for the lead
 * beforehand. Stretches without a brace are copied whole; at a brace the placeholders are tried in
 * turn. The category is lower-cased by a UTF-8 routine that takes its letter tables from a fixed
 * locale.
 */
#include "outreach/fill_template.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <utility>

#include "base/utf8.h"
#include "outreach/city_of.h"
#include "outreach/greeting_name.h"

namespace pemberlox {
namespace {

constexpr std::string_view kGenericGreeting = "there";
constexpr std::string_view kGenericCategory = "business";
constexpr std::string_view kGenericCity = "your area";

// The C library's UTF-8 character tables, made once: lower-casing must not
// depend on the locale the user's session happens to set.
locale_t utf8Locale() {
  // Initialised on the first call, and once even with several threads. newlocale gives 0 when it
  // cannot make the locale, a case lowerText checks for.
  static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return loc;
}

// `s` with every code point replaced by its simple lower-case mapping. Bytes
// that are not valid UTF-8 are copied as they are.
std::string lowerText(std::string_view s) {
  const locale_t loc = utf8Locale();
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
      ++i;
      continue;
    }
    size_t subpart;
    const size_t len = utf8SequenceLength(p + i, s.size() - i, &subpart);
    // A length of 0 means invalid UTF-8; `subpart` then tells how many bytes to copy through
    // before decoding goes on.
    if (len == 0) {
      out.append(s.substr(i, subpart));
      i += subpart;
      continue;
    }
    // Keeps the payload bits of the first byte: for a length of 2 the mask is 0xFF >> 3 = 0x1F.
    // "É" (C3 89) gives 3, then 3 << 6 | 9 = 0xC9, which lowers to 0xE9, "é".
    char32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
    // Without the locale, letters beyond ASCII keep their case; A to Z were handled above.
    if (loc != static_cast<locale_t>(0)) cp = static_cast<char32_t>(towlower_l(cp, loc));
    appendUtf8(out, cp);
    i += len;
  }
  return out;
}

std::string orElse(std::string value, std::string_view fallback) {
  return value.empty() ? std::string(fallback) : std::move(value);
}

}  // namespace

std::string fillTemplate(std::string_view text, const Lead& lead) {
  const std::array<std::pair<std::string_view, std::string>, 4> values = {{
      {"{first_name}", orElse(GreetingName(lead), kGenericGreeting)},
      {"{business}", lead.name},
      {"{category}", orElse(lowerText(lead.category), kGenericCategory)},
      {"{city}", orElse(cityOf(lead.address), kGenericCity)},
  }};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t brace = text.find('{', i);
    if (brace == std::string_view::npos) break;
    out.append(text.substr(i, brace - i));
    i = brace;
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      if (text.substr(i).starts_with(placeholder)) {
        out += value;
        i += placeholder.size();
        replaced = true;
        break;
      }
    }
    // Copies the brace alone and looks again from the next character, so "{{city}" gives "{"
    // followed by the city.
    if (!replaced) out += text[i++];
  }
  // Copies what follows the last brace handled. When the loop has used up the text, i equals
  // text.size() and substr gives an empty view.
  out.append(text.substr(i));
  return out;
}

}  // namespace pemberlox
