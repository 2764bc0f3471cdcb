// The e-mail drafts export: one ready-to-send e-mail per chosen lead, filled
// from one of the user's templates, as a CSV file of 11 columns in their
// Downloads folder for mail-merge tools; optionally the chosen leads still
// "New" then move to "Contacted". Works on the store's copies; the store's
// lock is taken only for the copies and for the marking. Safe from any
// request thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/json_reader.h"
#include "store/records.h"
#include "store/store.h"

namespace pemberlox {

// The body of POST /api/export-drafts.
struct DraftsRequest {
  std::vector<std::string> ids;
  std::string templateId;
  bool markContacted = false;
};
Status decodeJSON(const JsonValue& v, DraftsRequest& out);

struct DraftsExport {
  std::string path;       // full path of the file written
  int64_t count = 0;      // rows written
  int64_t withEmail = 0;  // rows whose lead has an e-mail address
  int64_t marked = 0;     // leads moved from "New" to "Contacted"
};

// The template with `templateId`; else the first of the list; else, with no
// templates at all, an unnamed one with the default subject and body. The
// choice is not remembered as the user's current template.
EmailTemplate chooseTemplate(const Settings& settings, std::string_view templateId);

// Writes one draft per lead whose id the request names, latest found first,
// into `folder` as "Pemberlox email drafts - <template name> <local date and
// time at `now`>.csv"; then, when asked and only once the file is whole,
// marks the leads of its rows contacted. Errors: those of writeExportFile,
// and the save's error after marking (the file then exists).
Result<DraftsExport> exportDrafts(Store& store, Files& files, const std::string& folder,
                                  std::time_t now, const DraftsRequest& request);

}  // namespace pemberlox
