/*
 * Fills a template in one pass: text without a brace is copied in runs, and at each brace the rest
 * is compared with four placeholders whose values were worked out beforehand.
 */
#include "outreach/fill_template.h"

#include <array>
#include <utility>

#include "base/lower_case.h"
#include "outreach/city_of.h"
#include "outreach/greeting_name.h"

namespace pemberlox {
namespace {

constexpr std::string_view kGenericGreeting = "there";
constexpr std::string_view kGenericCategory = "business";
constexpr std::string_view kGenericCity = "your area";

std::string orElse(std::string value, std::string_view fallback) {
  return value.empty() ? std::string(fallback) : std::move(value);
}

}  // namespace

std::string fillTemplate(std::string_view text, const Lead& lead) {
  const std::array<std::pair<std::string_view, std::string>, 4> values = {{
      {"{first_name}", orElse(GreetingName(lead), kGenericGreeting)},
      {"{business}", lead.name},
      {"{category}", orElse(lowerCase(lead.category), kGenericCategory)},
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
    // In "{{city}}" the first brace starts no placeholder and is copied alone; the scan then meets
    // "{city}" and fills it. Stepping past the brace also keeps the loop from finding it again.
    if (!replaced) out += text[i++];
  }
  // When a placeholder ends the text, i equals its size and this appends nothing.
  out.append(text.substr(i));
  return out;
}

}  // namespace pemberlox
