// Job: one search job as the interface sees it, and its JSON form. The runner
// owns the live jobs and changes them only under its lock; what leaves the
// runner is a copy, so a Job value is a plain snapshot that may travel
// between threads freely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_writer.h"
#include "base/timestamp.h"

namespace pemberlox {

// Values of `source`.
inline constexpr std::string_view kSourceGoogle = "google";
inline constexpr std::string_view kSourceOsm = "osm";
// Values of `state`.
inline constexpr std::string_view kStateRunning = "running";
inline constexpr std::string_view kStateDone = "done";
inline constexpr std::string_view kStateError = "error";
// Values of `step` ("done" is shared with `state`).
inline constexpr std::string_view kStepSearching = "searching";
inline constexpr std::string_view kStepChecking = "checking";
inline constexpr std::string_view kStepDone = "done";
// The progress lines a job writes itself.
inline constexpr std::string_view kMessageSearching = "Searching";
inline constexpr std::string_view kMessageChecking = "Checking websites for emails";

struct Job {
  std::string id;      // newID: 16 lower-case hexadecimal digits
  std::string query;   // the search text, trimmed
  std::string source;  // "google" or "osm"
  int64_t target = 0;  // new leads wanted, 1 to 60
  std::string state;
  std::string step;
  std::string message;  // the progress line shown to the user
  // The new leads this job took into the store, in the order taken.
  std::vector<std::string> foundIds;
  int64_t skipped = 0;       // page results dropped as known, deleted or already pending
  int64_t searchesUsed = 0;  // SerpApi searches the job's pages cost
  int64_t checkDone = 0;     // enrichment progress
  int64_t checkTotal = 0;
  bool moreAvailable = false;  // another run of the search can still give new leads
  std::string error;           // the failure message when state is "error"
  Timestamp startedAt;
};

// {"id", "query", "source", "target", "state", "step", "message", "foundIds"
// (always an array), "skipped", "searchesUsed", "checkDone", "checkTotal",
// "moreAvailable", "error" (left out when empty), "startedAt"}.
void writeJSONValue(JsonWriter& w, const Job& job);

}  // namespace pemberlox
