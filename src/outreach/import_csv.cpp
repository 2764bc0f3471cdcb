#include "outreach/import_csv.h"

#include <algorithm>
#include <string>

#include "outreach/csv_reader.h"
#include "outreach/csv_row.h"
#include "outreach/import_columns.h"
#include "outreach/import_lead.h"

namespace pemberlox {
namespace {

// The marks of files whose columns are separated by something else than commas.
constexpr std::string_view kOtherSeparators = ";\t";

std::unexpected<Error> userError(std::string_view msg) {
  return fail(Error::user(std::string(msg)));
}

}  // namespace

Result<std::vector<Lead>> leadsFromCSV(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  CsvReader reader(text);
  std::vector<std::string> header, row;
  if (!reader.next(header) || !reader.next(row)) return userError(kNotACsv);
  if (header.size() == 1 && header[0].find_first_of(kOtherSeparators) != std::string::npos) {
    return userError(kNotACsv);
  }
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
