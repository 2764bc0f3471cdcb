#include "outreach/import_csv.h"

#include <algorithm>
#include <string>

#include "outreach/csv_reader.h"
#include "outreach/csv_row.h"
#include "outreach/import_columns.h"
#include "outreach/import_lead.h"

namespace pemberlox {
namespace {

// No text file holds a NUL: a file that does is a workbook, an archive or
// some other binary file picked by mistake.
constexpr char kNul = '\0';
constexpr unsigned char kFirstPrintable = 0x20;
// The control characters a header cell may hold: a quoted header can span lines.
constexpr std::string_view kTextControls = "\t\r\n";

// Whether a header cell holds another control character, which no one types
// into a header but binary files are full of.
bool holdsControl(std::string_view cell) {
  return std::ranges::any_of(cell, [](char c) {
    return static_cast<unsigned char>(c) < kFirstPrintable && !kTextControls.contains(c);
  });
}

std::unexpected<Error> userError(std::string_view msg) {
  return fail(Error::user(std::string(msg)));
}

}  // namespace

Result<std::vector<Lead>> leadsFromCSV(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (text.contains(kNul)) return userError(kNotACsv);
  CsvReader reader(text, csvSeparator(text));
  std::vector<std::string> header, row;
  if (!reader.next(header) || !reader.next(row)) return userError(kNotACsv);
  if (std::ranges::any_of(header, holdsControl)) return userError(kNotACsv);
  const ImportColumns columns(header);
  if (!columns.has(ColumnKind::kBusinessName)) return userError(kNoNameColumn);

  std::vector<Lead> leads;
  // Room for a row per line (at most one over the limit): growing a list of
  // leads moves every lead again each time.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  leads.reserve(std::min(lines, kMaxImportRows + 1));
  do {
    if (leads.size() == kMaxImportRows) return userError(kTooManyRows);
    leads.push_back(importedLead(columns, row));
  } while (reader.next(row));
  return leads;
}

}  // namespace pemberlox
