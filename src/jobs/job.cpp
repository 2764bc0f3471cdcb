/*
 * Writes a Job into the caller's JsonWriter as one complete object, with its keys in a fixed
 * order.
 */
#include "jobs/job.h"

namespace pemberlox {

void writeJSONValue(JsonWriter& w, const Job& job) {
  w.beginObject();
  w.stringField("id", job.id);
  w.stringField("query", job.query);
  w.stringField("source", job.source);
  w.intField("target", job.target);
  w.stringField("state", job.state);
  w.stringField("step", job.step);
  w.stringField("message", job.message);
  w.key("foundIds");
  w.beginArray();
  for (const std::string& id : job.foundIds) w.string(id);
  w.endArray();
  w.intField("skipped", job.skipped);
  w.intField("searchesUsed", job.searchesUsed);
  w.intField("checkDone", job.checkDone);
  w.intField("checkTotal", job.checkTotal);
  w.boolField("moreAvailable", job.moreAvailable);
  // A source failure after some leads were found changes only message, so such a job has no
  // "error" key.
  if (!job.error.empty()) w.stringField("error", job.error);
  w.stringField("startedAt", job.startedAt.format());
  w.endObject();
}

}  // namespace pemberlox
