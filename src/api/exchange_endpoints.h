// The endpoints that move leads in and out as CSV files: the lead export and
// the e-mail drafts export (both written to the user's Downloads folder) and
// the import of a file the interface read. They work on the store's copies
// and its batch import; safe on any connection thread.
#pragma once

#include <httplib.h>

#include "api/app.h"
#include "api/routes.h"

namespace pemberlox {

// POST /api/export: writes the chosen leads (every lead when the body names
// none, or cannot be read) and answers {"path", "count"}; 500 when the file
// cannot be written.
void handleExport(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams& params);

// POST /api/export-drafts: writes the drafts of the chosen leads, marks them
// contacted when asked, and answers {"path", "count", "withEmail", "marked"};
// 400 for a body that does not decode or names no lead, 500 when the file
// cannot be written or the marking cannot be saved.
void handleExportDrafts(App& app, const httplib::Request& req, httplib::Response& res,
                        const PathParams& params);

// POST /api/import: imports the CSV text of {"csv"} and answers {"added",
// "skipped"}; 400 for a body that does not decode or a file that cannot be
// imported, 500 when the data file cannot be saved.
void handleImport(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams& params);

}  // namespace pemberlox
