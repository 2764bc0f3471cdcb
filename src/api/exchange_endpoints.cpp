/*
 * Turns HTTP requests into CSV exports and imports of leads. Each handler decodes its body, does
 * the work through the outreach functions and the store, and answers with either an error or a
 * small JSON object of counts. The exports find the Downloads folder before they start writing, so
 * a failure there ends the request with no file begun. Handlers keep no state between requests.
 */
#include "api/exchange_endpoints.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "api/app.h"
#include "api/json_io.h"
#include "api/shell.h"
#include "base/http_status.h"
#include "outreach/drafts_export.h"
#include "outreach/export_leads.h"
#include "outreach/import_csv.h"
#include "store/store.h"

namespace pemberlox {
namespace {

constexpr std::string_view kPickLeadsForDrafts = "Pick at least one lead to make email drafts for.";

// The body of POST /api/export.
struct ExportRequest {
  std::vector<std::string> ids;
};
// Found by readJSON through overloading on the body's type, as is the one for ImportRequest. A
// wrong type for a key makes the returned status a failure.
Status decodeJSON(const JsonValue& v, ExportRequest& out) {
  return JsonFields(v, "ExportRequest").strings("ids", out.ids).status();
}

// The body of POST /api/import.
struct ImportRequest {
  std::string csv;
};
Status decodeJSON(const JsonValue& v, ImportRequest& out) {
  return JsonFields(v, "ImportRequest").str("csv", out.csv).status();
}

// The user's Downloads folder, worked out afresh for each export.
Result<std::string> downloadsOf(App& app) {
  // The shell is null in an App made without a desktop; the exports then answer this error.
  if (app.shell == nullptr) return fail("no desktop to find the Downloads folder with");
  return app.shell->downloadsDir();
}

}  // namespace

void handleExport(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams&) {
  ExportRequest body;
  // The body is optional: one that is missing or unreadable means every lead.
  if (!readJSON(req, body)) body.ids.clear();
  const LeadIDSet ids(body.ids.begin(), body.ids.end());
  const Result<std::string> folder = downloadsOf(app);
  if (!folder) {
    writeErr(res, folder.error());
    return;
  }
  // An empty ids set asks for every lead. The current time is passed in, so the export need not
  // read the clock itself.
  Result<LeadExport> done = exportLeads(app.store, realFiles(), *folder, std::time(nullptr), ids);
  if (!done) {
    writeErr(res, done.error());
    return;
  }
  writeJSON(res, [&](JsonWriter& w) {
    w.beginObject();
    w.stringField("path", done->path);
    w.intField("count", done->count);
    w.endObject();
  });
}

void handleExportDrafts(App& app, const httplib::Request& req, httplib::Response& res,
                        const PathParams&) {
  DraftsRequest body;
  if (Status s = readJSON(req, body); !s) {
    writeErr(res, s.error());
    return;
  }
  // Unlike the lead export, an empty choice is refused here: drafts can mark leads as contacted,
  // so "none chosen" must not turn into "all".
  if (body.ids.empty()) {
    const Error e = Error::user(std::string(kPickLeadsForDrafts));
    writeErr(res, e);
    return;
  }
  const Result<std::string> folder = downloadsOf(app);
  if (!folder) {
    writeErr(res, folder.error());
    return;
  }
  // The whole body is passed on, since it carries the draft options as well as the ids.
  Result<DraftsExport> done =
      exportDrafts(app.store, realFiles(), *folder, std::time(nullptr), body);
  if (!done) {
    writeErr(res, done.error());
    return;
  }
  writeJSON(res, [&](JsonWriter& w) {
    w.beginObject();
    w.stringField("path", done->path);
    w.intField("count", done->count);
    w.intField("withEmail", done->withEmail);
    w.intField("marked", done->marked);
    w.endObject();
  });
}

void handleImport(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams&) {
  ImportRequest body;
  if (Status s = readJSON(req, body); !s) {
    writeErr(res, s.error());
    return;
  }
  // Parsing comes before the store is touched, so a file that cannot be read as leads changes
  // nothing.
  Result<std::vector<Lead>> leads = leadsFromCSV(body.csv);
  body.csv = {};  // up to 10 MiB, no longer needed
  if (!leads) {
    writeErr(res, leads.error());
    return;
  }
  const ImportResult r = app.store.Import(std::move(*leads));
  // The counts are answered only when the save succeeded; otherwise the interface would report
  // leads as added that are not on disk.
  if (!r.saved) {
    writeErr(res, r.saved.error());
    return;
  }
  writeJSON(res, [&](JsonWriter& w) {
    w.beginObject();
    w.intField("added", r.added);
    w.intField("skipped", r.skipped);
    w.endObject();
  });
}

}  // namespace pemberlox
