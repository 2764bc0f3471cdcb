#include "search/serp_error.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/http_status.h"
#include "base/white_space.h"
#include "search/form_values.h"

namespace pemberlox {
namespace {

constexpr std::string_view kUsedUp =
    "Your SerpApi searches for this month are used up. They refill on your plan's renewal date, "
    "or you can switch to OpenStreetMap for now.";
constexpr std::string_view kBadKey =
    "SerpApi didn't accept your key. Open Settings and paste it again.";
// What stands in for a key in a text: the mark, then the key's last few
// characters, enough for the user to tell which key it was.
constexpr std::string_view kKeyMark = "…";
constexpr size_t kKeyTailShown = 4;

std::string keyMask(std::string_view key) {
  const size_t shown = std::min(kKeyTailShown, key.size() / 2);
  size_t at = key.size() - shown;
  // Start on a whole character, not inside one.
  while (at < key.size() && (static_cast<unsigned char>(key[at]) & 0xC0) == 0x80) ++at;
  return std::string(kKeyMark) + std::string(key.substr(at));
}

// Whether `text` still holds any of `forms`.
bool holdsAny(std::string_view text, const std::vector<std::string>& forms) {
  return std::ranges::any_of(
      forms, [&](const std::string& f) { return text.find(f) != std::string_view::npos; });
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string blankKey(std::string_view text, std::string_view key) {
  const std::string_view trimmed = trimSpace(key);
  if (trimmed.empty()) return std::string(text);  // no key: nothing to hide
  // The key goes out as saved and is echoed as received; either may have
  // been encoded on the way.
  std::vector<std::string> forms = {std::string(key), std::string(trimmed), queryEscape(key),
                                    queryEscape(trimmed)};
  // Longest first, so that the untrimmed key goes whole before its trimmed part.
  std::ranges::sort(forms, [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());

  const std::string mask = keyMask(trimmed);
  std::string out(text);
  for (const std::string& f : forms) out = replaceAll(out, f, mask);
  if (!holdsAny(out, forms)) return out;
  // Only a key that repeats itself can come back across a mask's edge; then
  // the copies go without a trace, until none is left (each pass shortens).
  out.assign(text);
  while (holdsAny(out, forms)) {
    for (const std::string& f : forms) out = replaceAll(out, f, "");
  }
  return out;
}

Error serpError(std::string_view message, int status, std::string_view key) {
  const std::string lower = lowerAscii(message);
  if (lower.find("run out of searches") != std::string::npos || status == kStatusTooManyRequests) {
    return Error::user(std::string(kUsedUp));
  }
  if (lower.find("invalid api key") != std::string::npos || status == kStatusUnauthorized) {
    return Error::user(std::string(kBadKey));
  }
  if (!message.empty()) return Error::user(fmt::format("SerpApi: {}", blankKey(message, key)));
  return Error::user(
      fmt::format("SerpApi didn't answer (status {}). Try again in a minute.", status));
}

}  // namespace pemberlox
