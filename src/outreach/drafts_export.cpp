/*
 * Turns the requested leads into a CSV of filled e-mails. exportDrafts picks a template with
 * chooseTemplate, builds the whole text in memory, hands it to writeExportFile, and only then
 * marks leads in the store. A failure at either of the last two steps ends the call with that
 * error.
 */
#include "outreach/drafts_export.h"

#include <unordered_set>

#include "outreach/csv_row.h"
#include "outreach/export_file.h"
#include "outreach/export_names.h"
#include "outreach/export_rows.h"
#include "store/templates.h"

namespace pemberlox {

Status decodeJSON(const JsonValue& v, DraftsRequest& out) {
  return JsonFields(v, "DraftsRequest")
      .strings("ids", out.ids)
      .str("templateId", out.templateId)
      .boolean("markContacted", out.markContacted)
      .status();
}

EmailTemplate chooseTemplate(const Settings& settings, std::string_view templateId) {
  for (const EmailTemplate& t : settings.templates) {
    if (t.id == templateId) return t;
  }
  if (!settings.templates.empty()) return settings.templates.front();
  return EmailTemplate{"", "", std::string(kDefaultSubject), std::string(kDefaultBody)};
}

Result<DraftsExport> exportDrafts(Store& store, Files& files, const std::string& folder,
                                  std::time_t now, const DraftsRequest& request) {
  const EmailTemplate tmpl = chooseTemplate(store.Settings(), request.templateId);
  // A set makes repeated ids count once. Rows follow the order of the store's list rather than the
  // request's, and an id with no lead gives no row; if none match, a file with just the header is
  // still written.
  const std::unordered_set<std::string> chosen(request.ids.begin(), request.ids.end());

  DraftsExport result;
  std::string text;
  std::vector<std::string> written;
  {
    const std::vector<Lead> leads = store.Leads();
    text += kByteOrderMark;
    csvHeaderRow(text, draftHeaders);
    DraftRow row;
    for (const Lead& lead : leads) {
      if (!chosen.contains(lead.id)) continue;
      if (!lead.emails.empty()) ++result.withEmail;
      csvRow(text, row.cells(lead, tmpl.subject, tmpl.body));
      // Only ids that got a row are collected, so MarkContacted isn't handed ids the file lacks.
      written.push_back(lead.id);
      ++result.count;
    }
  }
  Result<std::string> path = writeExportFile(files, folder, draftsFileName(tmpl.name, now), text);
  if (!path) return fail(path.error());
  result.path = std::move(*path);

  if (request.markContacted) {
    Result<int> marked = store.MarkContacted(written);
    if (!marked) return fail(marked.error());
    result.marked = *marked;
  }
  return result;
}

}  // namespace pemberlox
