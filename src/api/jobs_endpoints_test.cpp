#include "api/jobs_endpoints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/api_server_testing.h"
#include "base/json_reader.h"
#include "jobs/job_runner.h"
#include "store/store.h"

namespace pemberlox {
namespace {

using std::chrono::milliseconds;

const Route kJobRoutes[] = {
    {"POST", "/api/search", true, handleSearch},
    {"GET", "/api/jobs/{id}", true, handleJob},
};

// The place id is what the tests tell the leads apart by.
Lead biz(const std::string& pid) {
  Lead l;
  l.name = "Business " + pid;
  l.placeId = pid;
  l.source = "google";
  return l;
}

// A real server with the two job routes over a fresh store and a runner whose
// Google Maps source gives three new businesses, held back while `hold` is set.
class JobsEndpointsTest : public ApiServerTest {
 protected:
  void SetUp() override {
    // A failed ASSERT in the base only returns from the base's SetUp; this stops here as well.
    ASSERT_NO_FATAL_FAILURE(ApiServerTest::SetUp());
    auto google = [this](const Context& ctx, std::string_view, std::string_view,
                         std::string_view) -> Result<Page> {
      while (hold && !ctx.done()) std::this_thread::sleep_for(milliseconds(2));
      Page p;
      p.leads = {biz("a"), biz("b"), biz("c")};
      p.cost = 1;
      return p;
    };
    // No job gets as far as this source: the one request that names "osm" has a blank query and is
    // refused.
    auto osm = [](const Context&, std::string_view) -> Result<Page> {
      return std::unexpected(Error("unused"));
    };
    // Leaves the store and the leads alone, so they stay as the source gave them.
    auto enrich = [](const Context&, Store&, const std::vector<Lead>&, const ProgressFn&) {
      return std::optional<Status>();
    };
    // The runner comes before the server, as the handlers read app.jobs without a lock.
    makeJobs(google, osm, enrich);
    start(kJobRoutes);
  }

  void TearDown() override {
    // Releases a source still waiting, so that a test that stops early with `hold` set leaves no
    // job stuck during the teardown.
    hold = false;
    ApiServerTest::TearDown();
  }

  httplib::Headers headers() const { return {{"X-Token", kToken}, {"Host", host()}}; }
  httplib::Result post(const std::string& body) {
    return client().Post("/api/search", headers(), body, "application/json");
  }
  httplib::Result getJob(const std::string& id) {
    return client().Get("/api/jobs/" + id, headers());
  }

  // The answer's JSON, parsed (the document lives in `doc`).
  const JsonValue& parse(const httplib::Result& r) {
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(parseJSON(r->body, doc)) << r->body;
    return doc;
  }

  // Polls GET /api/jobs/{id} until the job is no longer running; its body.
  std::string waitDone(const std::string& id) {
    // Gives up after 2000 polls 5 ms apart, at least 10 seconds, with "" as for a failed request;
    // callers check for that.
    for (int i = 0; i < 2000; ++i) {
      auto r = getJob(id);
      if (!r || r->status != 200) return "";
      // Searches the raw text, so it relies on JSON written without spaces: with one after the
      // colon, a running job would pass for a finished one.
      if (r->body.find(R"("state":"running")") == std::string::npos) return r->body;
      std::this_thread::sleep_for(milliseconds(5));
    }
    return "";
  }

  // Atomic, as the test's thread sets it while the source reads it on another.
  std::atomic<bool> hold{false};
  // Values taken from it are good only until the next parse, so ids needed later are copied into
  // strings first.
  JsonDocument doc;
};

TEST_F(JobsEndpointsTest, StartAnswersTheNewJob) {
  auto r = post(R"({"query": "  plumbers in Austin ", "count": 61})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  const JsonValue& job = parse(r);
  EXPECT_STREQ(job["query"].GetString(), "plumbers in Austin");
  EXPECT_STREQ(job["source"].GetString(), "google");  // missing source
  // The count of 61 is not taken as it is: the job's target comes out as 20.
  EXPECT_EQ(job["target"].GetInt64(), 20);
  EXPECT_STREQ(job["state"].GetString(), "running");
  EXPECT_TRUE(job["foundIds"].IsArray());
  EXPECT_FALSE(job.HasMember("error"));
  EXPECT_FALSE(waitDone(job["id"].GetString()).empty());
}

// The 400 cases fail in decoding, and only the presence of an error is checked for them. The 409
// cases decode and are refused by the runner: "{}" is valid, but its missing query counts as
// empty.
TEST_F(JobsEndpointsTest, StartRefusals) {
  struct Case {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {"", 400, ""},
      {"{\"query\": ", 400, ""},
      {"[1, 2]", 400, ""},
      {R"({"query": "x", "count": "5"})", 400, ""},
      {"{}", 409, "Type what you're looking for, like \"cleaning companies in Honolulu\"."},
      {R"({"query": "   ", "source": "osm", "count": 5})", 409,
       "Type what you're looking for, like \"cleaning companies in Honolulu\"."},
  };
  for (const Case& c : cases) {
    auto r = post(c.body);
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, c.status) << c.body;
    const JsonValue& v = parse(r);
    ASSERT_TRUE(v.IsObject() && v.HasMember("error")) << r->body;
    if (!c.error.empty()) {
      EXPECT_EQ(v["error"].GetString(), c.error) << c.body;
    }
  }
  EXPECT_TRUE(store_->Leads().empty());
}

TEST_F(JobsEndpointsTest, OnlyOneSearchRuns) {
  // Set before the POST; otherwise the first job could finish before the second is asked for.
  hold = true;
  auto first = post(R"({"query": "plumbers", "count": 2})");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const std::string id = parse(first)["id"].GetString();
  auto second = post(R"({"query": "bakers", "count": 2})");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 409);
  EXPECT_EQ(second->body, "{\"error\":\"A search is already running. Wait for it to finish.\"}\n");
  hold = false;
  // The third search can start only once the first has ended, not merely been released.
  EXPECT_FALSE(waitDone(id).empty());
  auto third = post(R"({"query": "bakers", "count": 2})");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 200);
}

TEST_F(JobsEndpointsTest, JobAnswersItsLeadsAsStoredNow) {
  auto unknown = getJob("0123456789abcdef");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "{\"error\":\"That search isn't running anymore.\"}\n");

  // Asks for 5 where the source has 3 to give: the job still ends as "done", with three ids.
  auto r = post(R"({"query": "plumbers", "count": 5})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  const std::string id = parse(r)["id"].GetString();
  const std::string body = waitDone(id);
  ASSERT_FALSE(body.empty());
  ASSERT_TRUE(parseJSON(body, doc));
  ASSERT_TRUE(doc.IsObject());
  EXPECT_EQ(doc.MemberCount(), 2u);
  EXPECT_STREQ(doc["job"]["state"].GetString(), "done");
  const JsonValue& ids = doc["job"]["foundIds"];
  ASSERT_EQ(ids.Size(), 3u);
  const JsonValue& leads = doc["leads"];
  ASSERT_EQ(leads.Size(), 3u);
  std::vector<std::string> foundIds;
  for (rapidjson::SizeType i = 0; i < 3; ++i) {
    EXPECT_STREQ(leads[i]["id"].GetString(), ids[i].GetString());
    foundIds.emplace_back(ids[i].GetString());
  }
  EXPECT_STREQ(leads[0]["placeId"].GetString(), "a");

  // A change since shows; a deleted lead is left out; none left gives [].
  ASSERT_TRUE(store_->Remove(foundIds[1]));
  auto after = getJob(id);
  ASSERT_TRUE(after);
  const JsonValue& v = parse(after);
  // With "b" removed the leads are "a" and "c", still in the order found, while the job keeps all
  // three ids.
  ASSERT_EQ(v["leads"].Size(), 2u);
  EXPECT_STREQ(v["leads"][1]["placeId"].GetString(), "c");
  EXPECT_EQ(v["job"]["foundIds"].Size(), 3u);
  ASSERT_TRUE(store_->Remove(foundIds[0]));
  ASSERT_TRUE(store_->Remove(foundIds[2]));
  auto none = getJob(id);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 200);
  // Compared as text to show that "leads" stays an empty array rather than null or missing.
  EXPECT_THAT(none->body, testing::EndsWith(",\"leads\":[]}\n"));
}

TEST_F(JobsEndpointsTest, BothRoutesWantTheToken) {
  httplib::Headers noToken = {{"Host", host()}};
  auto p = client().Post("/api/search", noToken, R"({"query": "x"})", "application/json");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, 403);
  auto g = client().Get("/api/jobs/0123456789abcdef", noToken);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->status, 403);
  // The refused POST left no search in the store, so it was turned away before a job began.
  EXPECT_TRUE(store_->Searches().empty());
}

}  // namespace
}  // namespace pemberlox
