/*
 * Builds the complete CSV text in memory from a copy of the store's leads, then hands it to
 * writeExportFile in one piece. Rows follow the order of the copy, and a failed write comes back
 * as its error instead of a LeadExport.
 */
#include "outreach/export_leads.h"

#include <vector>

#include "outreach/csv_row.h"
#include "outreach/export_file.h"
#include "outreach/export_names.h"
#include "outreach/export_rows.h"

namespace pemberlox {

int64_t appendLeadFile(std::string& out, std::span<const Lead> leads, const LeadIDSet& ids) {
  out += kByteOrderMark;
  csvHeaderRow(out, leadHeaders);
  LeadRow row;
  int64_t count = 0;
  for (const Lead& lead : leads) {
    if (!ids.empty() && !ids.contains(lead.id)) continue;
    // The cells are views that the next call of row.cells replaces, so the row is appended at
    // once.
    csvRow(out, row.cells(lead));
    ++count;
  }
  return count;
}

Result<LeadExport> exportLeads(Store& store, Files& files, const std::string& folder,
                               std::time_t now, const LeadIDSet& ids) {
  std::string text;
  LeadExport result;
  {
    const std::vector<Lead> leads = store.Leads();
    result.count = appendLeadFile(text, leads, ids);
  }  // the copies go before the file is written
  Result<std::string> path = writeExportFile(files, folder, leadFileName(now), text);
  if (!path) return fail(path.error());
  result.path = std::move(*path);
  return result;
}

}  // namespace pemberlox
