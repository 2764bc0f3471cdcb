/*
 * Turns requests on leads and searches into store calls and their results into JSON answers. A
 * handler that can fail answers with writeErr and returns at the first failure, so a body that
 * does not decode never reaches the store. The lead list is streamed under the store's control,
 * while the searches are encoded whole from a copy.
 */
#include "api/leads_endpoints.h"

#include <string>
#include <vector>

#include "api/json_io.h"
#include "store/lead_patch.h"
#include "store/records_json.h"
#include "store/store.h"

namespace pemberlox {
namespace {

constexpr const char* kIdParam = "id";

template <typename T>
void writeArray(httplib::Response& res, const std::vector<T>& items) {
  writeJSON(res, [&](JsonWriter& w) {
    w.beginArray();
    for (const T& item : items) writeJSONValue(w, item);
    w.endArray();
  });
}

}  // namespace

void handleLeads(App& app, const httplib::Request&, httplib::Response& res, const PathParams&) {
  // The lambda runs on the encoding thread and can outlast this call, so it refers to the store
  // itself and to nothing in this frame.
  writeStreamedJSON(res, [&store = app.store](JsonWriter& w) { return store.writeLeads(w); });
}

void handleSearches(App& app, const httplib::Request&, httplib::Response& res, const PathParams&) {
  writeArray(res, app.store.Searches());
}

void handlePatchLead(App& app, const httplib::Request& req, httplib::Response& res,
                     const PathParams& params) {
  LeadPatch patch;
  if (Status s = readJSON(req, patch); !s) {
    writeErr(res, s.error());
    return;
  }
  Result<Lead> lead = app.store.Update(params.at(kIdParam), patch);
  if (!lead) {
    writeErr(res, lead.error());
    return;
  }
  writeJSON(res, *lead);
}

void handleDeleteLead(App& app, const httplib::Request&, httplib::Response& res,
                      const PathParams& params) {
  if (Status s = app.store.Remove(params.at(kIdParam)); !s) {
    writeErr(res, s.error());
    return;
  }
  writeOK(res);
}

}  // namespace pemberlox
