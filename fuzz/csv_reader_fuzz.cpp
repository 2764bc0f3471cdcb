// Fuzz target for the CSV reader and the import on top of it: any text reads
// without error and every byte is accounted for; rows written back by the
// writer read back the same; the import's leads never outnumber the rows.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "outreach/csv_reader.h"
#include "outreach/csv_row.h"
#include "outreach/import_csv.h"

namespace {

using pemberlox::check;
using Rows = std::vector<std::vector<std::string>>;

Rows readAll(std::string_view text, char separator = pemberlox::CsvReader::kComma) {
  pemberlox::CsvReader reader(text, separator);
  Rows rows;
  std::vector<std::string> row;
  while (reader.next(row)) {
    check(!row.empty());
    rows.push_back(row);
  }
  return rows;
}

// What the reader gives back for a row the writer wrote: a CR LF inside a
// field reads as a line feed, and a row of one empty field is an empty line,
// which is skipped.
Rows asReadBack(const Rows& rows) {
  Rows out;
  for (const auto& row : rows) {
    if (row.size() == 1 && row[0].empty()) continue;
    auto& r = out.emplace_back();
    for (const std::string& f : row) {
      std::string g;
      for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '\r' && i + 1 < f.size() && f[i + 1] == '\n') continue;
        g += f[i];
      }
      r.push_back(std::move(g));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Rows rows = readAll(text);

  // Fields never hold more than the text had.
  size_t bytes = 0;
  for (const auto& row : rows)
    for (const std::string& f : row) bytes += f.size();
  check(bytes <= text.size());

  std::string written;
  for (const auto& row : rows) {
    std::vector<std::string_view> cells(row.begin(), row.end());
    pemberlox::csvHeaderRow(written, cells);
  }
  check(readAll(written) == asReadBack(rows));

  // The import drops a leading byte-order mark before it reads, which can
  // change how the first field is read (a quote right after the mark opens a
  // quoted field), so its rows are counted the same way, with the separator
  // its header row tells.
  std::string_view importText = text;
  if (importText.starts_with(pemberlox::kByteOrderMark))
    importText.remove_prefix(pemberlox::kByteOrderMark.size());
  const Rows importRows = readAll(importText, pemberlox::csvSeparator(importText));
  auto leads = pemberlox::leadsFromCSV(text);
  if (leads) check(!importRows.empty() && leads->size() <= importRows.size() - 1);
  return 0;
}
