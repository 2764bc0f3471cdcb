#include "enrich/clean_email.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/html_entities.h"
#include "base/url.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// Longer candidates are not mailboxes people type.
constexpr size_t kMaxEmailBytes = 80;
// The longest address mail servers accept.
constexpr size_t kMaxImportedEmailBytes = 254;
// A local part longer than this with no ".", "-" or "_" is a generated identifier.
constexpr size_t kMaxPlainLocalBytes = 24;
constexpr std::string_view kEdgePunctuation = ".,;:()[]<>\"'";
std::string_view trimChars(std::string_view s, std::string_view chars) {
  size_t b = s.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(chars);
  return s.substr(b, e - b + 1);
}

// Entities decoded, trimmed, lower-cased, percent escapes decoded and edge
// punctuation trimmed: the text every candidate is judged on.
std::string normalisedCandidate(std::string_view raw) {
  // Unicode white space too, so that a decoded &nbsp; is trimmed.
  std::string text = lowerAscii(trimSpace(decodeHtmlEntities(raw)));
  // "%40" and friends; a "+" stays a plus sign. Text that does not decode, or
  // decodes to bytes that are not text, stays as it was. Escapes can stand for
  // capitals ("%4A" is "J"), so the result is lower-cased once more.
  if (auto decoded = percentDecode(text); decoded && isValidUtf8(*decoded)) {
    text = lowerAscii(*decoded);
  }
  return std::string(trimChars(text, kEdgePunctuation));
}

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view s) {
  return std::ranges::find(list, s) != list.end();
}

}  // namespace

const RE2& emailPattern() {
  static const RE2 re("(?i)[a-z0-9._%+\\-]+@[a-z0-9.\\-]+\\.[a-z]{2,24}");
  return re;
}

std::string cleanEmail(std::string_view raw, std::string_view ownHost) {
  std::string text = normalisedCandidate(raw);
  if (text.size() > kMaxEmailBytes || !RE2::PartialMatch(text, emailPattern())) return {};
  const size_t at = text.rfind('@');
  const std::string_view local = std::string_view(text).substr(0, at);
  const std::string_view domain = std::string_view(text).substr(at + 1);

  for (std::string_view suffix : badEmailSuffixes)
    if (text.ends_with(suffix)) return {};
  for (std::string_view bad : badEmailDomains) {
    if (domain == bad) return {};
    if (domain.size() > bad.size() && domain.ends_with(bad) &&
        domain[domain.size() - bad.size() - 1] == '.')
      return {};
  }
  const bool ownFirstName =
      !ownHost.empty() && domain == ownHost && contains(placeholderFirstNames, local);
  if (contains(badEmailLocals, local) && !ownFirstName) return {};
  if (local.size() > kMaxPlainLocalBytes && local.find_first_of(".-_") == std::string_view::npos)
    return {};
  return text;
}

std::string cleanImportedEmail(std::string_view raw) {
  std::string text = normalisedCandidate(raw);
  if (text.size() > kMaxImportedEmailBytes || !RE2::PartialMatch(text, emailPattern())) return {};
  return text;
}

}  // namespace pemberlox
