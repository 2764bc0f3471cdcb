#include "outreach/import_columns.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/ascii.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// Google Contacts writes a value and its label side by side ("Phone 1 - Type"
// holds "Mobile", "Phone 1 - Value" the number); the label's last word is one
// of these.
constexpr std::string_view kLabelWords[] = {"type", "label"};
// Headers that are the e-mail column itself rather than something about it
// ("Email Status", "Email Confidence").
constexpr std::string_view kExactEmailHeaders[] = {"email", "e-mail", "email address",
                                                   "e-mail address"};
constexpr std::string_view kOrganisationWords[] = {"organization", "organisation"};
constexpr std::string_view kFirstNames[] = {"firstname", "givenname"};
constexpr std::string_view kLastNames[] = {"lastname", "familyname", "surname"};
// A header that names a business only on its own: next to first- and
// last-name columns it is the person's full name.
constexpr std::string_view kPlainName = "name";
// Scrapers of map listings call the business's name its title.
constexpr std::string_view kPlainTitle = "title";
constexpr std::string_view kJobTitleMarks[] = {"job title", "jobtitle"};

template <size_t N>
bool isOneOf(const std::string_view (&list)[N], std::string_view s) {
  return std::ranges::find(list, s) != std::end(list);
}

// Trimmed, lower-cased, "_" read as a blank ("company_name" is "company name").
std::string normalised(std::string_view header) {
  std::string h = lowerAscii(trimSpace(header));
  std::ranges::replace(h, '_', ' ');
  return h;
}

// The header without blanks and hyphens ("First Name" and "first-name" are "firstname").
std::string compacted(std::string_view h) {
  std::string out;
  for (char c : h)
    if (c != ' ' && c != '-') out += c;
  return out;
}

bool isLabel(std::string_view h) {
  const size_t cut = h.find_last_of(" -");
  return cut != std::string_view::npos && isOneOf(kLabelWords, h.substr(cut + 1));
}

// What an organisation header is about: "" for "Organization", "name" for
// "Organization Name" or Google's "Organization 1 - Name", "title" for its
// job title; nothing for other headers.
std::optional<std::string_view> organisationField(std::string_view h) {
  for (std::string_view word : kOrganisationWords) {
    if (!h.starts_with(word)) continue;
    h.remove_prefix(word.size());
    const size_t start = h.find_first_not_of(" -0123456789");
    return start == std::string_view::npos ? std::string_view() : h.substr(start);
  }
  return std::nullopt;
}

bool isOrganisationName(std::string_view h) {
  const auto field = organisationField(h);
  return field && (field->empty() || *field == kPlainName);
}
bool isOrganisationTitle(std::string_view h) {
  return organisationField(h) == kPlainTitle;
}
bool isFirstName(std::string_view h) {
  return isOneOf(kFirstNames, compacted(h));
}
bool isLastName(std::string_view h) {
  return isOneOf(kLastNames, compacted(h));
}
bool isLabelOrName(std::string_view h) {
  return isLabel(h) || h.contains(kPlainName);
}

// One header rule: the header equals one of `equals`, contains one of
// `contains` or meets `also`, unless it meets `never`.
struct HeaderRule {
  ColumnKind kind;
  std::vector<std::string_view> equals;
  std::vector<std::string_view> contains;
  bool (*also)(std::string_view) = nullptr;
  bool (*never)(std::string_view) = nullptr;
};

// Tried in this order; the first rule met gives the kind. The order matters:
// "Email Address" is an e-mail column, not an address, and "Other Emails" is
// not the main e-mail column. A label column is never the value it labels,
// and a header with "name" in it ("Company Name for Emails") is no e-mail.
const std::vector<HeaderRule>& headerRules() {
  static const std::vector<HeaderRule> rules = {
      {ColumnKind::kContactConfidence, {"contact confidence"}, {}},
      {ColumnKind::kOtherEmails, {"other emails"}, {}},
      {ColumnKind::kContactName,
       {"contact name", "contact person", "contact", "owner", "owner name"},
       {}},
      {ColumnKind::kContactTitle,
       {"contact title", "job title", "title", "position", "role"},
       {},
       isOrganisationTitle},
      {ColumnKind::kBusinessName,
       {"business", "name", "company", "company name"},
       {"business name"},
       isOrganisationName},
      {ColumnKind::kPhone, {}, {"phone"}, nullptr, isLabel},
      {ColumnKind::kEmail, {}, {"email", "e-mail"}, nullptr, isLabelOrName},
      {ColumnKind::kWebsite, {"url", "site"}, {"website"}, nullptr, isLabel},
      {ColumnKind::kAddress, {"location"}, {"address"}, nullptr, isLabel},
      {ColumnKind::kCategory, {"category", "type", "industry", "services"}, {}},
      {ColumnKind::kStatus, {"status"}, {}},
      {ColumnKind::kNotes, {"notes", "note"}, {}},
      {ColumnKind::kFirstName, {}, {}, isFirstName},
      {ColumnKind::kLastName, {}, {}, isLastName},
  };
  return rules;
}

bool meets(const HeaderRule& rule, std::string_view h) {
  if (rule.never && rule.never(h)) return false;
  return std::ranges::find(rule.equals, h) != rule.equals.end() ||
         std::ranges::any_of(rule.contains,
                             [&](std::string_view part) { return h.contains(part); }) ||
         (rule.also && rule.also(h));
}

ColumnKind kindOfNormalised(std::string_view h) {
  for (const HeaderRule& rule : headerRules()) {
    if (meets(rule, h)) return rule.kind;
  }
  return ColumnKind::kIgnored;
}

// How well a header of its kind names the column (0 best); of the columns of
// one kind, the best and then the leftmost is used.
int rankOf(ColumnKind kind, std::string_view h, bool namesPeople) {
  switch (kind) {
    case ColumnKind::kEmail:
      return isOneOf(kExactEmailHeaders, h) ? 0 : 1;
    case ColumnKind::kWebsite:
      // A bare "URL" is often the listing's own link beside the "Website".
      return h.contains("website") ? 0 : 1;
    case ColumnKind::kBusinessName:
      return namesPeople && h == kPlainName ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

ColumnKind columnKind(std::string_view header) {
  return kindOfNormalised(normalised(header));
}

ImportColumns::ImportColumns(std::span<const std::string> header) {
  std::vector<std::string> names;
  std::vector<ColumnKind> kinds;
  for (const std::string& cell : header) {
    names.push_back(normalised(cell));
    kinds.push_back(kindOfNormalised(names.back()));
  }
  const bool namesPeople = std::ranges::any_of(kinds, [](ColumnKind k) {
    return k == ColumnKind::kFirstName || k == ColumnKind::kLastName;
  });

  at_.fill(kAbsent);
  std::array<int, kColumnKinds> rank{};
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == ColumnKind::kIgnored) continue;
    const size_t k = static_cast<size_t>(kinds[i]);
    const int r = rankOf(kinds[i], names[i], namesPeople);
    if (at_[k] == kAbsent || r < rank[k]) {  // ties go to the leftmost column
      at_[k] = i;
      rank[k] = r;
    }
  }

  size_t& business = at_[static_cast<size_t>(ColumnKind::kBusinessName)];
  if (business != kAbsent) {
    if (namesPeople) {
      for (size_t i = 0; i < names.size() && nameFallback_ == kAbsent; ++i) {
        if (i != business && names[i] == kPlainName) nameFallback_ = i;
      }
    }
    return;
  }
  // Without a business-name column, a lone "Title" names the business, as in
  // the files of map scrapers; next to people's names or another job-title
  // column it is the person's title.
  const auto title = std::ranges::find(names, kPlainTitle);
  if (title == names.end() || namesPeople) return;
  const size_t t = static_cast<size_t>(title - names.begin());
  for (size_t i = 0; i < names.size(); ++i) {
    if (i == t) continue;
    if (kinds[i] == ColumnKind::kContactTitle) return;
    if (std::ranges::any_of(kJobTitleMarks,
                            [&](std::string_view m) { return names[i].contains(m); }))
      return;
  }
  business = t;
  at_[static_cast<size_t>(ColumnKind::kContactTitle)] = kAbsent;
}

}  // namespace pemberlox
