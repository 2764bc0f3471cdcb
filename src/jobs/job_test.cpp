/*
 * Compares the exact JSON text of a job with a literal, so key order, escaping and omitted keys
 * all count. encode runs a Job through writeJSONValue, and both tests check its string. One job is
 * still running and leaves its error and counters alone; the other has ended in an error and fills
 * them.
 */
#include "jobs/job.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

// A writer error is reported without stopping, so the text is still returned and the caller's
// comparison shows how far it got.
std::string encode(const Job& j) {
  std::string out;
  JsonWriter w(out, /*indent=*/false);
  writeJSONValue(w, j);
  EXPECT_FALSE(w.error());
  return out;
}

TEST(JobJSON, NewJobWritesAnEmptyListAndNoError) {
  Job j;
  j.id = "0123456789abcdef";
  j.query = "plumbers in Austin, TX";
  j.source = "google";
  j.target = 20;
  j.state = "running";
  j.step = "searching";
  j.message = "Searching";
  // 2024-03-05T14:07:09.5-06:00
  j.startedAt = Timestamp::fromUnix(1709669229, 500000000, -6 * 3600);
  // No "error" key is expected here, while the untouched counters, flag and id list are still
  // written.
  EXPECT_EQ(encode(j),
            R"({"id":"0123456789abcdef","query":"plumbers in Austin, TX","source":"google",)"
            R"("target":20,"state":"running","step":"searching","message":"Searching",)"
            R"("foundIds":[],"skipped":0,"searchesUsed":0,"checkDone":0,"checkTotal":0,)"
            R"("moreAvailable":false,"startedAt":"2024-03-05T14:07:09.5-06:00"})");
}

TEST(JobJSON, FailedJobWritesItsErrorAndIds) {
  Job j;
  j.id = "fedcba9876543210";
  j.query = "<b>";
  j.source = "osm";
  j.target = 5;
  j.state = "error";
  j.step = "done";
  j.message = "Couldn't reach OpenStreetMap.";
  j.error = "Couldn't reach OpenStreetMap.";
  j.foundIds = {"a", "b"};
  j.skipped = 3;
  j.searchesUsed = 4;
  j.checkDone = 1;
  j.checkTotal = 2;
  j.moreAvailable = true;
  // With a zero offset and no nanoseconds, the time ends in "Z" and has no fraction.
  j.startedAt = Timestamp::fromUnix(0, 0, 0);
  EXPECT_EQ(encode(j),
            R"({"id":"fedcba9876543210","query":"\u003cb\u003e","source":"osm","target":5,)"
            R"("state":"error","step":"done","message":"Couldn't reach OpenStreetMap.",)"
            R"("foundIds":["a","b"],"skipped":3,"searchesUsed":4,"checkDone":1,"checkTotal":2,)"
            R"("moreAvailable":true,"error":"Couldn't reach OpenStreetMap.",)"
            R"("startedAt":"1970-01-01T00:00:00Z"})");
}

}  // namespace
}  // namespace pemberlox
