// How the real binary ends a Google Maps search job: every lead it found is
// settled, those whose web site is a page on a shared host included, and a
// search whose saves failed says so while its leads stay on show and reach
// the disk with the next save that works. The directory answer comes from a
// fake SerpApi on 127.0.0.1; none of its businesses has a site of its own, so
// no site is visited.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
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

namespace fs = std::filesystem;

constexpr const char* kSerpKey = "test-serp-key";
constexpr const char* kQuery = "bakeries in Austin, TX";
constexpr auto kJobLimit = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A bakery whose web site is its Facebook page, a barber on Instagram, a
// florist with a link page and a tailor with no web site at all.
std::string serpAnswer() {
  auto result = [](int n, const std::string& title, const std::string& website) {
    std::string r = "{\"title\": \"" + title + "\", \"place_id\": \"ChIJend" + std::to_string(n) +
                    "\", \"address\": \"" + std::to_string(200 + n) +
                    " Congress Ave, Austin, TX 78701\", \"phone\": \"(512) 555-" +
                    std::to_string(3000 + n) + "\"";
    if (!website.empty()) r += ", \"website\": \"" + website + "\"";
    return r + "}";
  };
  return "{\"local_results\": [" +
         result(1, "Sweet Crumbs Bakery", "https://www.facebook.com/sweetcrumbsbakery") + ", " +
         result(2, "Corner Cuts", "https://www.instagram.com/cornercuts/") + ", " +
         result(3, "Petal Florist", "https://linktr.ee/petalflorist") + ", " +
         result(4, "Quiet Tailor", "") + "]}";
}

std::map<std::string, std::string> stringMap(const JsonValue& object) {
  std::map<std::string, std::string> out;
  for (const auto& m : object.GetObject()) out[m.name.GetString()] = m.value.GetString();
  return out;
}

class SearchJobEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    serp.answer("/search.json", 200, serpAnswer());
    writeFile(home / "data/leads.json",
              std::string(R"({"version": 1, "leads": null, "blocked": null, "searches": {},
                              "settings": {"serpApiKey": ")") +
                  kSerpKey + "\"}}");
    setenv("PEMBERLOX_SERPAPI_URL", serp.url("").c_str(), 1);
    program = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-no-window", "-port", "0", "-data", home / "data"}, home.path());
    unsetenv("PEMBERLOX_SERPAPI_URL");
    ASSERT_FALSE(program->waitForAddress().empty()) << program->stderrText();
  }

  httplib::Headers token() const { return {{"X-Token", program->token()}}; }

  // Runs the search and polls its job until it has ended; `doc` then holds
  // the last answer of GET /api/jobs/{id}.
  void search(JsonDocument& doc) {
    auto r = program->client().Post(
        "/api/search", token(),
        std::string("{\"query\": \"") + kQuery + "\", \"source\": \"google\", \"count\": 10}",
        "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    JsonDocument started;
    ASSERT_TRUE(parseJSON(r->body, started)) << r->body;
    const std::string path = std::string("/api/jobs/") + started["id"].GetString();
    const auto end = std::chrono::steady_clock::now() + kJobLimit;
    while (std::chrono::steady_clock::now() < end) {
      auto got = program->client().Get(path, token());
      ASSERT_TRUE(got) << path;
      ASSERT_EQ(got->status, 200) << got->body;
      ASSERT_TRUE(parseJSON(got->body, doc)) << got->body;
      if (std::string(doc["job"]["state"].GetString()) != "running") return;
      std::this_thread::sleep_for(kPollInterval);
    }
    FAIL() << "the search did not end";
  }

  // The leads of a JSON array by name.
  static std::map<std::string, const JsonValue*> byName(const JsonValue& leads) {
    std::map<std::string, const JsonValue*> out;
    for (const JsonValue& l : leads.GetArray()) out[l["name"].GetString()] = &l;
    return out;
  }

  // What the job's end must have made of the four leads, as the job answer,
  // the lead list or the data file gives them.
  static void expectSettled(const JsonValue& leads) {
    std::map<std::string, const JsonValue*> got = byName(leads);
    ASSERT_EQ(got.size(), 4u);
    struct Want {
      const char* name;
      bool enriched;
      std::map<std::string, std::string> socials;
    } wants[] = {
        {"Sweet Crumbs Bakery", true, {{"facebook", "https://www.facebook.com/sweetcrumbsbakery"}}},
        {"Corner Cuts", true, {{"instagram", "https://www.instagram.com/cornercuts/"}}},
        {"Petal Florist", true, {}},
        // No web site, nothing to check: it shows as such without a visit.
        {"Quiet Tailor", false, {}},
    };
    for (const Want& w : wants) {
      SCOPED_TRACE(w.name);
      ASSERT_TRUE(got.count(w.name));
      const JsonValue& l = *got[w.name];
      EXPECT_EQ(l["enriched"].GetBool(), w.enriched);
      EXPECT_EQ(stringMap(l["socials"]), w.socials);
      EXPECT_EQ(l["emails"].Size(), 0u);
    }
  }

  TempDir home;
  FakeServer serp;
  std::unique_ptr<RunningProgram> program;
};

// A web site on a shared host is no site of the business's own: the lead is
// not visited but settled at once, and a page on a social network is the
// business's link there. Nothing is left "being checked" once the job is done.
TEST_F(SearchJobEnd, EveryLeadIsSettledWhenTheJobIsDone) {
  JsonDocument job;
  ASSERT_NO_FATAL_FAILURE(search(job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_STREQ(job["job"]["message"].GetString(), "");
  EXPECT_EQ(job["job"]["checkTotal"].GetInt64(), 0);  // no site was visited
  ASSERT_NO_FATAL_FAILURE(expectSettled(job["leads"]));

  JsonDocument saved;
  ASSERT_TRUE(parseJSON(readFile(home / "data/leads.json"), saved));
  ASSERT_TRUE(saved["leads"].IsArray());
  ASSERT_NO_FATAL_FAILURE(expectSettled(saved["leads"]));
}

// A directory where the data file's temporary file must go fails every save,
// even for root. The search still ends "done", with the save's failure as its
// message and its leads on show; the next save that works writes them.
TEST_F(SearchJobEnd, ASearchWhoseSavesFailSaysSoAndKeepsItsLeads) {
  const std::string file = home / "data/leads.json";
  const std::string before = readFile(file);
  fs::create_directories(file + ".tmp");

  JsonDocument job;
  ASSERT_NO_FATAL_FAILURE(search(job));
  EXPECT_STREQ(job["job"]["state"].GetString(), "done");
  EXPECT_STREQ(job["job"]["step"].GetString(), "done");
  EXPECT_STREQ(job["job"]["message"].GetString(),
               "Pemberlox couldn't save your lead list (open leads.json.tmp: is a directory). The "
               "new leads are kept and saved with your next change; free some disk space if it's "
               "full.");
  EXPECT_FALSE(job["job"].HasMember("error"));
  EXPECT_EQ(job["job"]["foundIds"].Size(), 4u);
  ASSERT_NO_FATAL_FAILURE(expectSettled(job["leads"]));
  EXPECT_EQ(readFile(file), before);
  // The log keeps the full path of what failed.
  EXPECT_THAT(
      readFile(home / "data/pemberlox.log"),
      ::testing::HasSubstr("couldn't save " + file + ": open " + file + ".tmp: is a directory"));

  // The lead list shows them all the same.
  auto listed = program->client().Get("/api/leads", token());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->status, 200) << listed->body;
  JsonDocument list;
  ASSERT_TRUE(parseJSON(listed->body, list)) << listed->body;
  ASSERT_NO_FATAL_FAILURE(expectSettled(list));

  // Room again: the next change saves the whole list.
  fs::remove(file + ".tmp");
  const std::string id = job["job"]["foundIds"].GetArray()[0].GetString();
  auto patched = program->client().Patch("/api/leads/" + id, token(), R"({"notes": "call back"})",
                                         "application/json");
  ASSERT_TRUE(patched);
  ASSERT_EQ(patched->status, 200) << patched->body;
  JsonDocument saved;
  ASSERT_TRUE(parseJSON(readFile(file), saved));
  ASSERT_TRUE(saved["leads"].IsArray());
  ASSERT_NO_FATAL_FAILURE(expectSettled(saved["leads"]));
}

}  // namespace
}  // namespace pemberlox::testing
