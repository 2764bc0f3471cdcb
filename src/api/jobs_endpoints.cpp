/*
 * Turns the two job requests into calls on the App's runner and store, and their results into
 * JSON. A search is decoded, then started, and either step's error becomes the answer. A report
 * takes a copy of the job first and its leads from the store after. Without a runner no search
 * starts and any job counts as gone.
 */
#include "api/jobs_endpoints.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/json_io.h"
#include "jobs/job_runner.h"
#include "store/records_json.h"
#include "store/store.h"

namespace pemberlox {
namespace {

// Must match the name in braces in the route's pattern.
constexpr const char* kIdParam = "id";

// The body of POST /api/search.
struct SearchRequest {
  std::string query;
  std::string source;
  int64_t count = 0;
};

Status decodeJSON(const JsonValue& v, SearchRequest& out) {
  return JsonFields(v, "SearchRequest")
      .str("query", out.query)
      .str("source", out.source)
      .integer("count", out.count)
      .status();
}

}  // namespace

void handleSearch(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams&) {
  SearchRequest body;
  if (Status s = readJSON(req, body); !s) {
    writeErr(res, s.error());
    return;
  }
  if (app.jobs == nullptr) {
    writeErr(res, Error::user(std::string(kJobFailedMessage), Error::Kind::kOther));
    return;
  }
  Result<Job> job = app.jobs->Start(body.query, body.source, body.count);
  if (!job) {
    writeErr(res, job.error());
    return;
  }
  writeJSON(res, *job);
}

void handleJob(App& app, const httplib::Request&, httplib::Response& res,
               const PathParams& params) {
  std::optional<Job> job;
  if (app.jobs != nullptr) job = app.jobs->Get(params.at(kIdParam));
  if (!job) {
    writeErr(res, Error::user(std::string(kJobGoneMessage), Error::Kind::kNotFound));
    return;
  }
  // Looked up by the copy's ids, so a lead found after the copy was taken shows in neither "job"
  // nor "leads".
  const std::vector<Lead> leads = app.store.getLeads(job->foundIds);
  writeJSON(res, [&](JsonWriter& w) {
    w.beginObject();
    w.key("job");
    writeJSONValue(w, *job);
    w.key("leads");
    w.beginArray();
    for (const Lead& lead : leads) writeJSONValue(w, lead);
    w.endArray();
    w.endObject();
  });
}

}  // namespace pemberlox
