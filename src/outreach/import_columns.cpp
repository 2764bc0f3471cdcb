#include "outreach/import_columns.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// One header rule: the header equals one of `equals`, or contains one of `contains`.
struct HeaderRule {
  ColumnKind kind;
  std::vector<std::string_view> equals;
  std::vector<std::string_view> contains;
};

// Tried in this order; the first rule met gives the kind. The order matters:
// "Email Address" is an e-mail column, not an address, and "Other Emails" is
// not the main e-mail column.
const std::vector<HeaderRule>& headerRules() {
  static const std::vector<HeaderRule> rules = {
      {ColumnKind::kContactConfidence, {"contact confidence"}, {}},
      {ColumnKind::kOtherEmails, {"other emails"}, {}},
      {ColumnKind::kContactName,
       {"contact name", "contact person", "contact", "owner", "owner name"},
       {}},
      {ColumnKind::kContactTitle, {"contact title", "job title", "title", "position", "role"}, {}},
      {ColumnKind::kBusinessName,
       {"business", "name", "company", "company name"},
       {"business name"}},
      {ColumnKind::kPhone, {}, {"phone"}},
      {ColumnKind::kEmail, {}, {"email", "e-mail"}},
      {ColumnKind::kWebsite, {"url", "site"}, {"website"}},
      {ColumnKind::kAddress, {"location"}, {"address"}},
      {ColumnKind::kCategory, {"category", "type", "industry", "services"}, {}},
      {ColumnKind::kStatus, {"status"}, {}},
      {ColumnKind::kNotes, {"notes", "note"}, {}},
  };
  return rules;
}

bool meets(const HeaderRule& rule, std::string_view h) {
  return std::ranges::find(rule.equals, h) != rule.equals.end() ||
         std::ranges::any_of(rule.contains,
                             [&](std::string_view part) { return h.contains(part); });
}

}  // namespace

ColumnKind columnKind(std::string_view header) {
  const std::string h = lowerAscii(trimSpace(header));
  for (const HeaderRule& rule : headerRules()) {
    if (meets(rule, h)) return rule.kind;
  }
  return ColumnKind::kIgnored;
}

ImportColumns::ImportColumns(std::span<const std::string> header) {
  at_.fill(kAbsent);
  for (size_t i = 0; i < header.size(); ++i) {
    const ColumnKind kind = columnKind(header[i]);
    if (kind == ColumnKind::kIgnored) continue;
    size_t& slot = at_[static_cast<size_t>(kind)];
    if (slot == kAbsent) slot = i;  // the leftmost column of a kind wins
  }
}

}  // namespace pemberlox
