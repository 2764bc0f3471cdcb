// The lead export: the user's leads as a CSV file of 22 columns in their
// Downloads folder, for spreadsheet programs and for importing elsewhere.
// Works on the store's copies, so the store's lock is held only while they
// are taken; safe from any request thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <unordered_set>

#include "base/error.h"
#include "base/files.h"
#include "store/records.h"
#include "store/store.h"

namespace pemberlox {

// Lead ids a request chose. Empty means every lead.
using LeadIDSet = std::unordered_set<std::string>;

struct LeadExport {
  std::string path;   // full path of the file written
  int64_t count = 0;  // data rows
};

// Appends the whole lead file (byte-order mark, header, one guarded row per
// chosen lead of `leads`, in their order) to `out`; gives the number of rows.
// Ids that match no lead are passed over.
int64_t appendLeadFile(std::string& out, std::span<const Lead> leads, const LeadIDSet& ids);

// Writes the chosen leads, latest found first, as "Pemberlox leads <local
// date and time at `now`>.csv" in `folder`. Errors as writeExportFile gives them.
Result<LeadExport> exportLeads(Store& store, Files& files, const std::string& folder,
                               std::time_t now, const LeadIDSet& ids);

}  // namespace pemberlox
