#include "outreach/import_lead.h"

#include "base/ascii.h"
#include "base/white_space.h"
#include "enrich/clean_email.h"
#include "store/confidence.h"
#include "store/lead_status.h"

namespace pemberlox {
namespace {

constexpr std::string_view kImportSource = "import";
constexpr std::string_view kNotContacted = "not contacted";
constexpr std::string_view kSent = "sent";
// Where the addresses of an e-mail cell are split. Line breaks and tabs are
// included because a cell often lists one address per line.
constexpr std::string_view kEmailSeparators = ";, \t\r\n";

// The contact-name cell, or, in a file without that column, the first and the
// last name of the row joined by a blank.
template <typename Cell>
std::string contactName(const ImportColumns& columns, const Cell& cell) {
  if (columns.has(ColumnKind::kContactName)) return std::string(cell(ColumnKind::kContactName));
  std::string name(cell(ColumnKind::kFirstName));
  const std::string_view last = cell(ColumnKind::kLastName);
  if (!name.empty() && !last.empty()) name += ' ';
  name += last;
  return name;
}

}  // namespace

std::string importedStatus(std::string_view cell) {
  // The exact match comes first and keeps the cell's spelling; the lower-cased copy serves only
  // the two phrases below, so "contacted" ends up empty.
  if (isLeadStatus(cell)) return std::string(cell);
  const std::string lower = lowerAscii(cell);
  if (lower == kNotContacted) return std::string(kStatusNew);
  if (lower == kSent) return std::string(kStatusContacted);
  return {};
}

std::vector<std::string> importedEmails(std::string_view email, std::string_view otherEmails) {
  std::vector<std::string> out;
  for (std::string_view cell : {email, otherEmails}) {
    size_t start = 0;
    while (start <= cell.size()) {
      size_t end = cell.find_first_of(kEmailSeparators, start);
      if (end == std::string_view::npos) end = cell.size();
      if (end > start) {
        if (std::string clean = cleanImportedEmail(cell.substr(start, end - start));
            !clean.empty()) {
          out.push_back(std::move(clean));
        }
      }
      start = end + 1;
    }
  }
  return out;
}

Lead importedLead(const ImportColumns& columns, std::span<const std::string> row) {
  const auto at = [&](size_t i) -> std::string_view {
    return i < row.size() ? trimSpace(row[i]) : std::string_view();
  };
  const auto cell = [&](ColumnKind kind) { return at(columns.at(kind)); };
  Lead l;
  l.name = cell(ColumnKind::kBusinessName);
  if (l.name.empty()) l.name = at(columns.nameFallback());
  l.phone = cell(ColumnKind::kPhone);
  l.website = cell(ColumnKind::kWebsite);
  l.address = cell(ColumnKind::kAddress);
  l.category = cell(ColumnKind::kCategory);
  l.notes = cell(ColumnKind::kNotes);
  l.emails = importedEmails(cell(ColumnKind::kEmail), cell(ColumnKind::kOtherEmails));
  const std::string name = contactName(columns, cell);
  if (!name.empty()) {
    l.contactName = name;
    l.contactTitle = cell(ColumnKind::kContactTitle);
    l.contactSource = kContactSourceManual;
    // A contact the file itself marks as unsure stays unsure.
    l.contactConfidence = lowerAscii(cell(ColumnKind::kContactConfidence)) == kConfidenceLow
                              ? kConfidenceLow
                              : kConfidenceHigh;
  }
  l.status = importedStatus(cell(ColumnKind::kStatus));
  l.source = kImportSource;
  l.query = kImportedQuery;
  return l;
}

}  // namespace pemberlox
