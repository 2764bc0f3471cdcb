#include "jobs/job.h"

namespace pemberlox {

void writeJSONValue(JsonWriter& w, const Job& job) {
  w.beginObject();
  w.key("id");
  w.string(job.id);
  w.key("query");
  w.string(job.query);
  w.key("source");
  w.string(job.source);
  w.key("target");
  w.integer(job.target);
  w.key("state");
  w.string(job.state);
  w.key("step");
  w.string(job.step);
  w.key("message");
  w.string(job.message);
  w.key("foundIds");
  w.beginArray();
  for (const std::string& id : job.foundIds) w.string(id);
  w.endArray();
  w.key("skipped");
  w.integer(job.skipped);
  w.key("searchesUsed");
  w.integer(job.searchesUsed);
  w.key("checkDone");
  w.integer(job.checkDone);
  w.key("checkTotal");
  w.integer(job.checkTotal);
  w.key("moreAvailable");
  w.boolean(job.moreAvailable);
  if (!job.error.empty()) {
    w.key("error");
    w.string(job.error);
  }
  w.key("startedAt");
  w.string(job.startedAt.format());
  w.endObject();
}

}  // namespace pemberlox
