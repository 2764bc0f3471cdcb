// The real binary running searches end to end: Google Maps through a fake
// SerpApi and OpenStreetMap through fake Nominatim and Overpass servers, all
// on 127.0.0.1, reached through the program's service-address variables. A
// second run of each search ("Find more") must continue where the first
// stopped and never bring a business twice, and a run whose source failed
// must leave the search open for the next.
#include <stdlib.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "running_program.h"
#include "search/fake_server_testing.h"

namespace pemberlox::testing {
namespace {

// One constant feeds the seeded data file and the fake's next links, so a single search of the
// saved file finds a leak from either.
constexpr const char* kSerpKey = "test-serp-key";
constexpr const char* kGoogleQuery = "plumbers in Austin, TX";
constexpr const char* kOsmQuery = "plumbers in Leeds";

// A SerpApi result; n identifies the business.
std::string serpResult(int n) {
  // The place_id differs for each n, and the same n gives identical text every time, so a repeat
  // is recognisable. For n = 5: "Google Plumber 5", "ChIJ5", "105 Main St" and "(512) 555-1005".
  return "{\"title\": \"Google Plumber " + std::to_string(n) + "\", \"place_id\": \"ChIJ" +
         std::to_string(n) + "\", \"address\": \"" + std::to_string(100 + n) +
         " Main St, Austin, TX 78701\", \"phone\": \"(512) 555-" + std::to_string(1000 + n) +
         "\", \"gps_coordinates\": {\"latitude\": 30.2, \"longitude\": -97.7}}";
}

// Page 1 (no "start"): businesses 1-20. Page 2 (start=20): business 5 again,
// then 21-40. Each has SerpApi's own next link, with the key in it as SerpApi
// writes it.
void serveSerp(FakeServer& serp) {
  // The answer depends on "start" alone and the handler keeps no state, so a program that forgot
  // its place would get businesses 1-20 again, and the tests would see it.
  serp.handle("/search.json", [&serp](const httplib::Request& req, httplib::Response& res) {
    const std::string start = req.get_param_value("start");
    std::vector<int> ids;
    std::string next;
    if (start.empty()) {
      for (int i = 1; i <= 20; ++i) ids.push_back(i);
      next = "start=20";
    } else if (start == "20") {
      ids.push_back(5);
      for (int i = 21; i <= 40; ++i) ids.push_back(i);
      next = "start=40";
    }
    std::string body = "{\"local_results\": [";
    for (size_t i = 0; i < ids.size(); ++i) body += (i ? ", " : "") + serpResult(ids[i]);
    body += "]";
    // For any other start, 40 included, both lists stay empty: the answer has no results and no
    // next link, which marks the end of the listing.
    if (!next.empty()) {
      body += ", \"serpapi_pagination\": {\"next\": \"" +
              serp.url("/search.json?engine=google_maps&hl=en&q=plumbers+in+Austin%2C+TX&" + next +
                       "&type=search&api_key=" + kSerpKey) +
              "\"}";
    }
    body += "}";
    res.status = 200;
    res.set_content(body, "application/json");
  });
}

// SetUp installs these answers, and the cut-short test calls this again to put good ones back over
// its failing one. The four businesses are one more than the three the tests ask for, which leaves
// one over for a second run.
void serveOsm(FakeServer& nominatim, FakeServer& overpass) {
  // Nominatim writes coordinates as strings and orders the bounding box south, north, west, east.
  nominatim.answer("/search", 200,
                   R"([{"place_id": 1, "osm_type": "relation", "osm_id": 118362,
                        "lat": "53.7974185", "lon": "-1.5437941",
                        "boundingbox": ["53.69", "53.94", "-1.80", "-1.29"],
                        "display_name": "Leeds, West Yorkshire, England, United Kingdom"}])");
  overpass.answer("/api/interpreter", 200, R"({"elements": [
    {"type": "node", "id": 1, "tags": {"name": "Leeds Plumbing One", "craft": "plumber"}},
    {"type": "node", "id": 2, "tags": {"name": "Leeds Plumbing Two", "craft": "plumber"}},
    {"type": "way", "id": 3, "center": {"lat": 53.8, "lon": -1.55},
     "tags": {"name": "Leeds Plumbing Three", "craft": "plumber"}},
    {"type": "node", "id": 4, "tags": {"name": "Leeds Plumbing Four", "craft": "plumber"}}
  ]})");
}

// Gives each test fake servers, a data folder and a running program of its own, so request counts
// and saved searches start from nothing. The helpers use fatal assertions, which only leave the
// helper itself; callers therefore wrap them in ASSERT_NO_FATAL_FAILURE to stop as well.
class SearchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    serveSerp(serp);
    serveOsm(nominatim, overpass);
    // The key goes in as clear text; the program protects it on its first save.
    writeFile(home / "data/leads.json",
              std::string(R"({"version": 1, "leads": null, "blocked": null, "searches": {},
                              "settings": {"serpApiKey": ")") +
                  kSerpKey + "\"}}");
    // The child inherits the test's environment.
    setenv("PEMBERLOX_SERPAPI_URL", serp.url("").c_str(), 1);
    // These two variables take the whole endpoint address, whereas the SerpApi one takes only the
    // server's root and the program adds "/search.json" itself.
    setenv("PEMBERLOX_NOMINATIM_URL", nominatim.url("/search").c_str(), 1);
    setenv("PEMBERLOX_OVERPASS_URL", overpass.url("/api/interpreter").c_str(), 1);
    program = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-no-window", "-port", "0", "-data", home / "data"}, home.path());
    // The child received its copy of the environment when it was spawned. Clearing the variables
    // here keeps them from reaching anything this test process starts later.
    unsetenv("PEMBERLOX_SERPAPI_URL");
    unsetenv("PEMBERLOX_NOMINATIM_URL");
    unsetenv("PEMBERLOX_OVERPASS_URL");
    // This wait is more than a check: it fills in the port and token that every later request
    // uses.
    ASSERT_FALSE(program->waitForAddress().empty()) << program->stderrText();
  }

  httplib::Headers token() const { return {{"X-Token", program->token()}}; }

  // GETs `path` and parses its answer into `doc`.
  void getJSON(const std::string& path, JsonDocument& doc) {
    auto r = program->client().Get(path, token());
    ASSERT_TRUE(r) << path;
    ASSERT_EQ(r->status, 200) << path << ": " << r->body;
    ASSERT_TRUE(parseJSON(r->body, doc)) << r->body;
  }

  // Starts a search and polls its job until it has ended; `doc` then holds
  // the last answer of GET /api/jobs/{id}.
  void search(const std::string& query, const std::string& source, int count, JsonDocument& doc) {
    // The query is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    auto r = program->client().Post("/api/search", token(),
                                    "{\"query\": \"" + query + "\", \"source\": \"" + source +
                                        "\", \"count\": " + std::to_string(count) + "}",
                                    "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    JsonDocument started;
    ASSERT_TRUE(parseJSON(r->body, started));
    const std::string id = started["id"].GetString();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_NO_FATAL_FAILURE(getJSON("/api/jobs/" + id, doc));
      // Any state but "running" counts as ended, failure included, so callers have to check the
      // state themselves.
      if (std::string(doc["job"]["state"].GetString()) != "running") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the search did not end";
  }

  // The names of the leads in a JSON array.
  static std::vector<std::string> names(const JsonValue& leads) {
    std::vector<std::string> out;
    for (const JsonValue& l : leads.GetArray()) out.emplace_back(l["name"].GetString());
    return out;
  }

  // Both ends are included: 11 to 20 gives ten names.
  static std::vector<std::string> googleNames(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("Google Plumber " + std::to_string(i));
    return out;
  }

  // Members are destroyed in reverse order, so the program is killed before the servers it talks
  // to stop and before its folder is removed.
  TempDir home;
  FakeServer serp, nominatim, overpass;
  std::unique_ptr<RunningProgram> program;
};

TEST_F(SearchProgram, GoogleMapsSearchAndFindMore) {
  JsonDocument job;
  ASSERT_NO_FATAL_FAILURE(search(kGoogleQuery, "google", 10, job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_STREQ(job["job"]["step"].GetString(), "done");
  EXPECT_STREQ(job["job"]["message"].GetString(), "");
  // Ten businesses fit in the first page of twenty, so one SerpApi request is enough. The other
  // ten are why more is still available.
  EXPECT_EQ(job["job"]["searchesUsed"].GetInt64(), 1);
  EXPECT_TRUE(job["job"]["moreAvailable"].GetBool());
  EXPECT_THAT(names(job["leads"]), ::testing::ElementsAreArray(googleNames(1, 10)));

  auto reqs = serp.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, "/search.json");
  EXPECT_THAT(reqs[0].query, ::testing::HasSubstr("api_key=test-serp-key"));
  EXPECT_THAT(reqs[0].query, ::testing::HasSubstr("engine=google_maps"));
  // The recorded query is compared in its encoded form, with "+" for a space and "%2C" for the
  // comma.
  EXPECT_THAT(reqs[0].query, ::testing::HasSubstr("q=plumbers+in+Austin%2C+TX"));

  // The rest of the page waits in the data file, with where to go on, and
  // without the key.
  {
    const std::string file = readFile(home / "data/leads.json");
    // The key could get here in two ways: as the setting, seeded in clear text, or inside the next
    // link, which carries api_key. This rules out both.
    EXPECT_EQ(file.find(kSerpKey), std::string::npos);
    JsonDocument saved;
    ASSERT_TRUE(parseJSON(file, saved));
    // Searches are filed under the source, a colon and the query in lower case, so "Austin, TX" is
    // looked up as "austin, tx".
    const JsonValue& rec = saved["searches"]["google:plumbers in austin, tx"];
    ASSERT_TRUE(rec.IsObject()) << file;
    EXPECT_THAT(names(rec["pending"]), ::testing::ElementsAreArray(googleNames(11, 20)));
    const std::string next = rec["nextParams"].GetString();
    EXPECT_THAT(next, ::testing::HasSubstr("start=20"));
    EXPECT_FALSE(rec["exhausted"].GetBool());
    EXPECT_EQ(rec["runs"].GetInt64(), 1);
  }

  // Find more: the ten pending ones, then the next page, where business 5
  // comes again and is skipped.
  ASSERT_NO_FATAL_FAILURE(search(kGoogleQuery, "google", 15, job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_EQ(job["job"]["skipped"].GetInt64(), 1);
  // The job counts only its own run: the pending ten cost nothing, and the five still needed take
  // one more page.
  EXPECT_EQ(job["job"]["searchesUsed"].GetInt64(), 1);
  std::vector<std::string> want = googleNames(11, 20);
  // Page 2 begins with the repeated business 5, which does not count towards the fifteen; 21 to 25
  // fill the remaining five places.
  for (const std::string& n : googleNames(21, 25)) want.push_back(n);
  EXPECT_THAT(names(job["leads"]), ::testing::ElementsAreArray(want));
  // The earlier list was a snapshot, so it has to be fetched again to include the second run's
  // request.
  reqs = serp.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_THAT(reqs[1].query, ::testing::HasSubstr("start=20"));
  // The saved parameters hold no key, so the program must have added it again for this request.
  EXPECT_THAT(reqs[1].query, ::testing::HasSubstr("api_key=test-serp-key"));

  JsonDocument leads;
  ASSERT_NO_FATAL_FAILURE(getJSON("/api/leads", leads));
  const std::vector<std::string> all = names(leads);
  EXPECT_EQ(all.size(), 25u);
  // A set drops repeated names, so equal sizes mean that no business was stored twice.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());

  JsonDocument searches;
  ASSERT_NO_FATAL_FAILURE(getJSON("/api/searches", searches));
  ASSERT_EQ(searches.Size(), 1u);
  const JsonValue& rec = searches[0];
  EXPECT_STREQ(rec["query"].GetString(), kGoogleQuery);
  EXPECT_STREQ(rec["source"].GetString(), "google");
  EXPECT_EQ(rec["runs"].GetInt64(), 2);
  // Unlike the job's figures, the record adds up over the runs: 10 + 15 found, none and then one
  // skipped, one page each.
  EXPECT_EQ(rec["found"].GetInt64(), 25);
  EXPECT_EQ(rec["skipped"].GetInt64(), 1);
  EXPECT_EQ(rec["pagesUsed"].GetInt64(), 2);
  // Businesses 26 to 40 have been fetched but not handed out; the list of searches must not carry
  // such leftovers.
  EXPECT_FALSE(rec.HasMember("pending"));
}

TEST_F(SearchProgram, OpenStreetMapSearchAndFindMore) {
  JsonDocument job;
  ASSERT_NO_FATAL_FAILURE(search(kOsmQuery, "osm", 3, job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  // The count covers SerpApi searches only, so it stays at zero although Nominatim and Overpass
  // were each asked once.
  EXPECT_EQ(job["job"]["searchesUsed"].GetInt64(), 0);
  EXPECT_TRUE(job["job"]["moreAvailable"].GetBool());
  const std::vector<std::string> first = names(job["leads"]);
  // Only the number is checked, since the test does not rely on which three of the four come
  // first.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(nominatim.requests().size(), 1u);
  EXPECT_EQ(overpass.requests().size(), 1u);
  EXPECT_TRUE(serp.requests().empty());

  {
    JsonDocument saved;
    ASSERT_TRUE(parseJSON(readFile(home / "data/leads.json"), saved));
    const JsonValue& rec = saved["searches"]["osm:plumbers in leeds"];
    ASSERT_TRUE(rec.IsObject());
    EXPECT_EQ(rec["pending"].Size(), 1u);
    // Overpass delivers everything in one answer, so the source is exhausted after the first run.
    // More was still reported as available because one business, 4 - 3, is pending.
    EXPECT_TRUE(rec["exhausted"].GetBool());
    EXPECT_FALSE(rec.HasMember("nextParams"));
  }

  // Find more draws on the one pending business and asks nothing again.
  ASSERT_NO_FATAL_FAILURE(search(kOsmQuery, "osm", 3, job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_FALSE(job["job"]["moreAvailable"].GetBool());
  const std::vector<std::string> second = names(job["leads"]);
  // Three were asked for but only one was left. The assertion also protects the use of second[0]
  // below.
  ASSERT_EQ(second.size(), 1u);
  EXPECT_THAT(first, ::testing::Not(::testing::Contains(second[0])));
  EXPECT_EQ(overpass.requests().size(), 1u);

  JsonDocument leads;
  ASSERT_NO_FATAL_FAILURE(getJSON("/api/leads", leads));
  const std::vector<std::string> all = names(leads);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()),
            (std::set<std::string>{"Leeds Plumbing One", "Leeds Plumbing Two",
                                   "Leeds Plumbing Three", "Leeds Plumbing Four"}));
  // The set above ignores order but would hide a repeat; the count of four rules that out.
  EXPECT_EQ(all.size(), 4u);
}

TEST_F(SearchProgram, AnOverpassQueryCutShortFailsAndCanBeTriedAgain) {
  // This replaces the good answer from SetUp. Overpass can report a runtime error with status 200
  // and partial elements, so the remark is the only sign that the result is incomplete.
  overpass.answer("/api/interpreter", 200, R"({"elements": [
    {"type": "node", "id": 1, "tags": {"name": "Leeds Plumbing One", "craft": "plumber"}}],
    "remark": "runtime error: Query run out of memory in \"query\" at line 3 using about 2048 MB of RAM."})");
  JsonDocument job;
  ASSERT_NO_FATAL_FAILURE(search(kOsmQuery, "osm", 3, job));
  const char* unfinished =
      "OpenStreetMap couldn't finish the search. Try again, or search a smaller area.";
  EXPECT_STREQ(job["job"]["state"].GetString(), "error");
  EXPECT_STREQ(job["job"]["step"].GetString(), "done");
  EXPECT_STREQ(job["job"]["error"].GetString(), unfinished);
  EXPECT_STREQ(job["job"]["message"].GetString(), unfinished);
  // The one business that arrived before the cut must not be handed out as if the search had
  // worked.
  EXPECT_EQ(job["leads"].Size(), 0u);
  {
    JsonDocument saved;
    ASSERT_TRUE(parseJSON(readFile(home / "data/leads.json"), saved));
    const JsonValue& rec = saved["searches"]["osm:plumbers in leeds"];
    // A failed run may leave no record or an unfinished one. Either will do, provided it neither
    // claims to be exhausted nor keeps businesses from the partial answer.
    if (rec.IsObject()) {
      EXPECT_FALSE(rec.HasMember("exhausted") && rec["exhausted"].GetBool());
      EXPECT_FALSE(rec.HasMember("pending"));
    }
  }

  // The search was left open: the next run asks OpenStreetMap again.
  serveOsm(nominatim, overpass);
  ASSERT_NO_FATAL_FAILURE(search(kOsmQuery, "osm", 3, job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_STREQ(job["job"]["message"].GetString(), "");
  // All three asked for arrive, "Leeds Plumbing One" not being lost for having appeared in the
  // failed answer; the fourth stays available.
  EXPECT_EQ(job["leads"].Size(), 3u);
  EXPECT_TRUE(job["job"]["moreAvailable"].GetBool());
  // Installing new answers does not clear the request log, so the two are the failed query and the
  // repeated one.
  EXPECT_EQ(overpass.requests().size(), 2u);
}

}  // namespace
}  // namespace pemberlox::testing
