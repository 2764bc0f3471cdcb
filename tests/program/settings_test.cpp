// The real binary's settings view: the SerpApi key goes in through PUT
// /api/settings and never comes out again, not in an answer, the log or the
// data file; the usage meter reads a fake SerpApi account endpoint through
// its cache; a refused template list leaves the data file as it was.
#include <stdlib.h>

#include <atomic>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "running_program.h"
#include "search/fake_server_testing.h"

namespace pemberlox::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kKey = "sk-live-7f3a9c-SECRET-2bd1";
constexpr const char* kJSON = "application/json";

// A data file with one lead and no key, as a user's might be.
constexpr const char* kDataFile = R"({"version": 1, "leads": [{"id": "00000000000000a1",
  "name": "Aloha Clean", "status": "New"}], "blocked": null, "searches": {}, "settings": {}})";

class SettingsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    serp.handle("/account.json", [this](const httplib::Request& req, httplib::Response& res) {
      const int n = ++accountReads;
      if (req.get_param_value("api_key") != kKey) {
        res.status = 401;
        res.set_content(R"({"error":"Invalid API key. Your API key should be here."})", kJSON);
        return;
      }
      res.set_content(R"({"plan_name":"Developer","searches_per_month":5000,)"
                      R"("plan_searches_left":0,"total_searches_left":)" +
                          std::to_string(5000 - n) + R"(,"this_month_usage":)" + std::to_string(n) +
                          "}",
                      kJSON);
    });
    writeFile(data() + "/leads.json", kDataFile);
    setenv("PEMBERLOX_SERPAPI_URL", serp.url("").c_str(), 1);
    program = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-no-window", "-port", "0", "-data", data()}, home.path());
    unsetenv("PEMBERLOX_SERPAPI_URL");
    ASSERT_FALSE(program->waitForAddress().empty()) << program->stderrText();
  }

  std::string data() const { return home / "data"; }
  httplib::Headers token() const { return {{"X-Token", program->token()}}; }

  // Every answer body is kept, so that a test can look through all of them.
  std::string put(const std::string& body, int wantStatus = 200) {
    auto r = program->client().Put("/api/settings", token(), body, kJSON);
    EXPECT_TRUE(r) << body;
    if (!r) return "";
    EXPECT_EQ(r->status, wantStatus) << body << " -> " << r->body;
    answers += r->body;
    return r->body;
  }
  std::string get(const std::string& path, int wantStatus = 200) {
    auto r = program->client().Get(path, token());
    EXPECT_TRUE(r) << path;
    if (!r) return "";
    EXPECT_EQ(r->status, wantStatus) << path << " -> " << r->body;
    answers += r->body;
    return r->body;
  }
  static std::string checkedAt(const std::string& usage) {
    JsonDocument doc;
    if (!parseJSON(usage, doc) || !doc.IsObject() || !doc.HasMember("checkedAt")) return "";
    return doc["checkedAt"].GetString();
  }
  void quit() {
    auto r = program->client().Post("/api/quit", token(), "", kJSON);
    ASSERT_TRUE(r);
    ASSERT_EQ(program->waitForExit(), 0);
  }

  TempDir home;
  FakeServer serp;
  std::atomic<int> accountReads{0};
  std::unique_ptr<RunningProgram> program;
  std::string answers;
};

TEST_F(SettingsProgram, TheKeyNeverLeavesTheProgram) {
  EXPECT_THAT(put(std::string(R"({"serpApiKey":"  )") + kKey + R"( "})"),
              HasSubstr(R"("hasKey":true,"keyHint":"2bd1")"));
  get("/api/bootstrap");
  put(R"({"defaultSource":"bing","defaultCount":61})");
  put(R"({"templates":[]})", 400);
  put(R"({"serpApiKey":5})", 400);
  put("{", 400);
  get("/api/usage");
  get("/api/usage?fresh=1");

  // A wrong key gets SerpApi's refusal, and the refusal does not echo the key either.
  put(R"({"serpApiKey":"wrong"})");
  EXPECT_THAT(get("/api/usage", 400), HasSubstr("SerpApi didn't accept your key."));
  put(std::string(R"({"serpApiKey":")") + kKey + R"("})");
  get("/api/bootstrap");
  quit();

  const std::string file = readFile(data() + "/leads.json");
  ASSERT_THAT(file, HasSubstr("\"serpApiKey\""));
  EXPECT_THAT(answers, Not(HasSubstr(kKey)));
  EXPECT_THAT(answers, Not(HasSubstr("SECRET")));
  EXPECT_THAT(file, Not(HasSubstr(kKey)));
  EXPECT_THAT(readFile(data() + "/pemberlox.log"), Not(HasSubstr(kKey)));
  EXPECT_THAT(program->stdoutText() + program->stderrText(), Not(HasSubstr(kKey)));
}

TEST_F(SettingsProgram, UsageIsCachedUntilFreshIsAskedOrTheKeyIsPutAgain) {
  EXPECT_EQ(get("/api/usage", 400), "{\"error\":\"No SerpApi key saved yet.\"}\n");
  EXPECT_EQ(accountReads, 0);

  put(std::string(R"({"serpApiKey":")") + kKey + R"("})");
  const std::string first = get("/api/usage");
  EXPECT_THAT(first, HasSubstr(R"("left":4999,"total":5000,"used":1,"plan":"Developer")"));
  ASSERT_FALSE(checkedAt(first).empty()) << first;
  EXPECT_EQ(accountReads, 1);

  EXPECT_EQ(get("/api/usage"), first);
  EXPECT_EQ(get("/api/usage?fresh="), first);
  EXPECT_EQ(accountReads, 1);

  EXPECT_THAT(get("/api/usage?fresh=1"), HasSubstr(R"("used":2)"));
  EXPECT_EQ(accountReads, 2);

  // The same key again still empties the cache.
  put(std::string(R"({"serpApiKey":")") + kKey + R"("})");
  EXPECT_THAT(get("/api/usage"), HasSubstr(R"("used":3)"));
  EXPECT_EQ(accountReads, 3);

  // Removing the key: the meter has nothing to read.
  EXPECT_THAT(put(R"({"serpApiKey":""})"), HasSubstr(R"("hasKey":false,"keyHint":"")"));
  EXPECT_EQ(get("/api/usage", 400), "{\"error\":\"No SerpApi key saved yet.\"}\n");
  EXPECT_EQ(accountReads, 3);
}

TEST_F(SettingsProgram, ThirtyOneTemplatesAreRefusedAndTheDataFileStaysAsItWas) {
  std::string list;
  for (int i = 0; i < 31; ++i)
    list += std::string(i ? "," : "") + R"({"id":"t)" + std::to_string(i) +
            R"(","name":"T","subject":"S","body":"B"})";
  EXPECT_EQ(put(R"({"defaultCount":5,"templates":[)" + list + "]}", 400),
            "{\"error\":\"You can save up to 30 email templates.\"}\n");
  EXPECT_EQ(readFile(data() + "/leads.json"), kDataFile);
  const std::string boot = get("/api/bootstrap");
  EXPECT_THAT(boot, HasSubstr(R"("defaultCount":20)"));
  EXPECT_THAT(boot, HasSubstr(R"("id":"first-contact")"));
}

}  // namespace
}  // namespace pemberlox::testing
