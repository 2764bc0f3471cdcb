// The start-up data, settings and usage endpoints through a real server on
// 127.0.0.1:0 with the program's route table, a store in a temporary folder
// and a fake SerpApi account endpoint.
#include "api/settings_endpoints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "api/api_server_testing.h"
#include "api/public_settings.h"
#include "base/json_reader.h"
#include "search/fake_server_testing.h"

namespace pemberlox {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The fake account endpoint accepts exactly this text and answers 401 to anything else. Its last
// four characters, "WXYZ", are what the key hint must show.
constexpr const char* kKey = "sk-0123456789abcdefWXYZ";

// Answers a fixed downloads folder, so the bootstrap test can compare the exact text on any
// machine; the two open calls report success and do nothing.
class FixedShell : public Shell {
 public:
  std::string downloadsDir() override { return "/home/u/Downloads"; }
  Status shellOpen(const std::string&) override { return {}; }
  Status openPath(const std::string&, const std::string&) override { return {}; }
};

// Each test gets its own server, store and fake SerpApi. The tests send requests with put() and
// usage(), then check the effect in three places: the answer, the store's memory and the data
// file. accountReads_ tells whether a usage answer came from the cache or from SerpApi.
class SettingsEndpointsTest : public ApiServerTest {
 protected:
  void SetUp() override {
    // A fatal assertion returns only from the function it stands in. Without this wrapper a failed
    // base SetUp would carry on here and use app_ regardless.
    ASSERT_NO_FATAL_FAILURE(ApiServerTest::SetUp());
    app_->shell = &shell_;
    serp_.handle("/account.json", [this](const httplib::Request& req, httplib::Response& res) {
      // Counted before the key is checked, so refused reads count too. The number also goes into
      // the answer, which makes every accepted read distinct: the third one says 3 used and 97
      // left.
      const int n = ++accountReads_;
      if (req.get_param_value("api_key") != kKey) {
        res.status = 401;
        res.set_content(R"({"error":"Invalid API key."})", kJSON);
        return;
      }
      res.set_content(R"({"plan_name":"Free","searches_per_month":100,"this_month_usage":)" +
                          std::to_string(n) + R"(,"total_searches_left":)" +
                          std::to_string(100 - n) + "}",
                      kJSON);
    });
    // Comes last, so that the shell and the account handler are in place before the first request
    // can arrive.
    start();
  }

  httplib::Result put(const std::string& body) {
    return tokenClient().Put("/api/settings", body, kJSON);
  }
  httplib::Result usage(const std::string& query = "") {
    return tokenClient().Get("/api/usage" + query);
  }
  // A body that does not parse is reported as a failure with its text, but the document is still
  // returned, so the calling test goes on.
  static JsonDocument parse(const std::string& body) {
    JsonDocument doc;
    EXPECT_TRUE(parseJSON(body, doc)) << body;
    return doc;
  }
  // Reads the file on disk rather than the store's memory, which can differ after a failed save. A
  // file that cannot be read gives empty text.
  std::string fileText() const { return readBytes(store_->path()).value_or(""); }

  FixedShell shell_;
  testing::FakeServer serp_;
  // Must stay below serp_, which it is built from: members are constructed in the order of their
  // declaration and destroyed in reverse.
  testing::ScopedEndpoints endpoints_{serp_};
  // Atomic because the fake server's handler raises it on a server thread while the test reads it
  // on its own.
  std::atomic<int> accountReads_{0};
};

TEST(KeyHint, ShowsTheLastFourCharactersOfKeysOfFiveOrMore) {
  const struct {
    const char* key;
    const char* hint;
  } cases[] = {
      {"abcdefghijklmnopqrst", "qrst"},
      {"abcde", "bcde"},
      {"abcd", ""},
      {"", ""},
      // Counted in characters: a cut through "é" would send broken text, and
      // a key of four multibyte characters would be shown whole.
      {"key-€€é€", "€€é€"},
      {"ééé", ""},
      {"éééé", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keyHint(c.key), c.hint) << c.key;
}

TEST_F(SettingsEndpointsTest, BootstrapHoldsTheSixKeysAndNeverTheKey) {
  // Saved first, so that the answer would have a real key to give away.
  ASSERT_TRUE(put(std::string(R"({"serpApiKey":")") + kKey + R"("})"));
  // The handler loads this flag at each request, so setting it after the server has started still
  // shows in the answer.
  app_->desktop = false;
  auto r = tokenClient().Get("/api/bootstrap");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_THAT(r->body, Not(HasSubstr(kKey)));
  JsonDocument doc = parse(r->body);
  ASSERT_TRUE(doc.IsObject());
  // The exact count makes the test fail when a key is added to the answer, not only when one is
  // missing.
  EXPECT_EQ(doc.MemberCount(), 6u);
  EXPECT_STREQ(doc["version"].GetString(), "1.0.0");
  EXPECT_STREQ(doc["dataDir"].GetString(), dir_.path().c_str());
  EXPECT_STREQ(doc["downloadsDir"].GetString(), "/home/u/Downloads");
  EXPECT_FALSE(doc["desktop"].GetBool());
  ASSERT_EQ(doc["statuses"].Size(), 7u);
  EXPECT_STREQ(doc["statuses"][0].GetString(), "New");
  EXPECT_STREQ(doc["statuses"][6].GetString(), "Not interested");
  const JsonValue& s = doc["settings"];
  EXPECT_TRUE(s["hasKey"].GetBool());
  EXPECT_STREQ(s["keyHint"].GetString(), "WXYZ");
  EXPECT_STREQ(s["defaultSource"].GetString(), "google");
  EXPECT_EQ(s["defaultCount"].GetInt(), 20);
  ASSERT_EQ(s["templates"].Size(), 3u);
  EXPECT_STREQ(s["templates"][0]["id"].GetString(), "first-contact");
  EXPECT_STREQ(s["lastTemplate"].GetString(), "");
}

TEST_F(SettingsEndpointsTest, PutAppliesValidValuesAndPassesOverOthersSilently) {
  // The rows run in order against one store, so a row with unusable values expects what the row
  // before it left: "bing" with 0 keeps "osm" with 60. The counts 0, 1, 60 and 61 stand on both
  // sides of the two limits.
  const struct {
    const char* body;
    const char* source;
    int count;
  } cases[] = {
      {R"({"defaultSource":"osm","defaultCount":60})", "osm", 60},
      {R"({"defaultSource":"bing","defaultCount":0})", "osm", 60},
      {R"({"defaultSource":"OSM","defaultCount":61})", "osm", 60},
      {R"({"defaultSource":"google","defaultCount":1})", "google", 1},
      {R"({"defaultSource":null,"defaultCount":null,"unknown":5})", "google", 1},
      {R"({"defaultCount":-3})", "google", 1},
  };
  for (const auto& c : cases) {
    auto r = put(c.body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << c.body << " " << r->body;
    JsonDocument doc = parse(r->body);
    EXPECT_STREQ(doc["defaultSource"].GetString(), c.source) << c.body;
    EXPECT_EQ(doc["defaultCount"].GetInt(), c.count) << c.body;
    EXPECT_EQ(store_->Settings().defaultSource, c.source);
  }
  // Saved at once.
  EXPECT_THAT(fileText(), HasSubstr(R"("defaultCount": 1)"));
}

TEST_F(SettingsEndpointsTest, KeyIsTrimmedAndAnEmptyOneRemovesIt) {
  // The hint comes from the trimmed key: the last four characters of "abc123" are "c123", with no
  // trailing space.
  auto r = put(R"({"serpApiKey":"  abc123 "})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(store_->Settings().serpApiKey, "abc123");
  EXPECT_THAT(r->body, HasSubstr(R"("hasKey":true,"keyHint":"c123")"));
  // The file holds the key only in protected form.
  EXPECT_THAT(fileText(), Not(HasSubstr("abc123")));

  r = put(R"({"serpApiKey":"  "})");
  ASSERT_TRUE(r);
  EXPECT_THAT(r->body, HasSubstr(R"("hasKey":false,"keyHint":"")"));
  EXPECT_EQ(store_->Settings().serpApiKey, "");

  // With no key saved the request fails before SerpApi is asked, which the untouched read count
  // shows.
  auto u = usage();
  ASSERT_TRUE(u);
  EXPECT_EQ(u->status, 400);
  EXPECT_EQ(u->body, "{\"error\":\"No SerpApi key saved yet.\"}\n");
  EXPECT_EQ(accountReads_, 0);
}

TEST_F(SettingsEndpointsTest, RefusedOrUndecodableBodiesChangeNothing) {
  const std::string before = fileText();
  const Settings was = store_->Settings();
  // One template more than the limit of 30. The valid defaultCount in front of the list would show
  // up as 5 if the handler applied anything before refusing the templates.
  std::string thirtyOne = R"({"defaultCount":5,"templates":[)";
  for (int i = 0; i < 31; ++i) thirtyOne += std::string(i ? "," : "") + R"({"id":"t","name":"n"})";
  thirtyOne += "]}";
  const struct {
    std::string body;
    std::string error;
  } cases[] = {
      {R"({"serpApiKey":"new","defaultCount":5,"templates":[]})",
       "Keep at least one email template."},
      {thirtyOne, "You can save up to 30 email templates."},
      {R"({"defaultCount":5,"serpApiKey":7})", "json: cannot read number"},
      {R"({"defaultCount":"5"})", "json: cannot read string"},
      {R"({"templates":{"id":"x"}})", "json: cannot read object"},
      {R"({"defaultCount":2.5})", "json: cannot read number"},
      {R"({"defaultCount":5)", "unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    auto r = put(c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << c.body;
    EXPECT_THAT(r->body, HasSubstr(c.error)) << c.body;
  }
  // Memory and file are compared separately, since a change can reach the one without the other.
  // The check after the loop covers all rows, as they share one store.
  const Settings now = store_->Settings();
  EXPECT_EQ(now.serpApiKey, was.serpApiKey);
  EXPECT_EQ(now.defaultCount, was.defaultCount);
  EXPECT_EQ(now.templates.size(), was.templates.size());
  EXPECT_EQ(fileText(), before);
}

TEST_F(SettingsEndpointsTest, LastTemplateIsTakenOnlyWhenItNamesASavedTemplate) {
  // No saved template has this id yet, so the value is passed over and lastTemplate stays empty.
  auto r = put(R"({"lastTemplate":"mine"})");
  ASSERT_TRUE(r);
  EXPECT_THAT(r->body, HasSubstr(R"("lastTemplate":"")"));

  r = put(R"({"lastTemplate":"follow-up"})");
  ASSERT_TRUE(r);
  EXPECT_THAT(r->body, HasSubstr(R"("lastTemplate":"follow-up")"));

  // A template list sent along counts: "mine" is saved before lastTemplate is
  // looked at, and "follow-up" is gone from the list but stays last chosen
  // only until a valid name arrives.
  r = put(R"({"lastTemplate":"mine","templates":[{"id":" mine ","name":"  ","subject":" Hi ",)"
          R"("body":"\n\nBody"},{"id":"mine","name":"Copy"}]})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const Settings s = store_->Settings();
  EXPECT_EQ(s.lastTemplate, "mine");
  ASSERT_EQ(s.templates.size(), 2u);
  EXPECT_EQ(s.templates[0].id, "mine");
  EXPECT_EQ(s.templates[0].name, "Untitled template");
  EXPECT_EQ(s.templates[0].subject, "Hi");
  EXPECT_EQ(s.templates[0].body, "\n\nBody");
  // Once " mine " is trimmed, both entries have the same id. The first keeps it and the second is
  // saved under a new one of 16 characters, of which only the length is checked.
  EXPECT_EQ(s.templates[1].id.size(), 16u);
  EXPECT_EQ(s.templates[1].name, "Copy");
}

TEST_F(SettingsEndpointsTest, FailedSaveAnswers500AndKeepsTheChangeInMemory) {
  // Makes the save fail after the settings in memory have already been changed, which is the state
  // this test is about.
  files_.failRenames(EACCES);
  auto r = put(R"({"defaultCount":7})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_THAT(r->body, HasSubstr("leads.json"));
  EXPECT_EQ(store_->Settings().defaultCount, 7);

  files_.heal();
  auto b = tokenClient().Get("/api/bootstrap");
  ASSERT_TRUE(b);
  EXPECT_THAT(b->body, HasSubstr(R"("defaultCount":7)"));
  // The failed request is not repeated: this save writes the 7 that stayed in memory.
  ASSERT_TRUE(store_->Save());
  EXPECT_THAT(fileText(), HasSubstr(R"("defaultCount": 7)"));
}

TEST_F(SettingsEndpointsTest, UsageIsCachedForThirtySecondsUnlessFreshIsAsked) {
  ASSERT_TRUE(put(std::string(R"({"serpApiKey":")") + kKey + R"("})"));
  auto first = usage();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  JsonDocument doc = parse(first->body);
  EXPECT_EQ(doc["used"].GetInt(), 1);
  EXPECT_EQ(doc["left"].GetInt(), 99);
  EXPECT_EQ(doc["total"].GetInt(), 100);
  EXPECT_STREQ(doc["plan"].GetString(), "Free");
  EXPECT_EQ(accountReads_, 1);

  // Cached: the same answer, SerpApi not asked; an empty "fresh" is no request for a fresh read.
  for (const char* q : {"", "?fresh=", "?other=1"}) {
    auto again = usage(q);
    ASSERT_TRUE(again);
    // The whole body is compared, so a second read would show at once: its "used" would be 2.
    EXPECT_EQ(again->body, first->body) << q;
  }
  EXPECT_EQ(accountReads_, 1);

  auto fresh = usage("?fresh=1");
  ASSERT_TRUE(fresh);
  EXPECT_THAT(fresh->body, HasSubstr(R"("used":2)"));
  EXPECT_EQ(accountReads_, 2);

  // A cache older than 30 seconds stays in place but is read anew.
  {
    // The handler reads usageTime under the same lock on a server thread. Moving the time back by
    // 31 seconds makes the cache too old without the test having to wait.
    MutexLock lock(app_->usageMu);
    app_->usageTime -= kUsageCacheAge + std::chrono::seconds(1);
  }
  auto stale = usage();
  ASSERT_TRUE(stale);
  EXPECT_THAT(stale->body, HasSubstr(R"("used":3)"));
  EXPECT_EQ(accountReads_, 3);
}

TEST_F(SettingsEndpointsTest, AnyKeyChangeDropsTheUsageCacheEvenWhenTheSaveFails) {
  ASSERT_TRUE(put(std::string(R"({"serpApiKey":")") + kKey + R"("})"));
  // Fills the cache, so that the later counts can tell a kept cache from a dropped one.
  ASSERT_TRUE(usage());
  ASSERT_EQ(accountReads_, 1);

  // Other keys leave the cache alone.
  ASSERT_TRUE(put(R"({"defaultCount":9})"));
  ASSERT_TRUE(usage());
  EXPECT_EQ(accountReads_, 1);

  // The same key again still counts as a key change.
  ASSERT_TRUE(put(std::string(R"({"serpApiKey":")") + kKey + R"("})"));
  ASSERT_TRUE(usage());
  EXPECT_EQ(accountReads_, 2);

  files_.failRenames(EACCES);
  // The spaces are trimmed off, so the key in memory is still one the fake endpoint accepts. The
  // third read below therefore comes from the dropped cache, although the save failed.
  auto r = put(std::string(R"({"serpApiKey":" )") + kKey + R"( "})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  ASSERT_TRUE(usage());
  EXPECT_EQ(accountReads_, 3);
}

TEST_F(SettingsEndpointsTest, UsageFailuresAreAnswered400AndNotCached) {
  ASSERT_TRUE(put(R"({"serpApiKey":"wrong-key"})"));
  // The read count rises with each round. Had the first failure been cached, it would stay at 1 in
  // the second.
  for (int i = 1; i <= 2; ++i) {
    auto r = usage();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(
        r->body,
        "{\"error\":\"SerpApi didn't accept your key. Open Settings and paste it again.\"}\n");
    EXPECT_EQ(accountReads_, i);
  }
}

TEST_F(SettingsEndpointsTest, ConcurrentUsageRequestsAskSerpApiOnce) {
  ASSERT_TRUE(put(std::string(R"({"serpApiKey":")") + kKey + R"("})"));
  serp_.handle("/account.json", [this](const httplib::Request&, httplib::Response& res) {
    ++accountReads_;
    // Keeps the first read under way while the other callers arrive. They wait for usageMu, which
    // the handler holds until its answer is written, and then find the cache filled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content(R"({"plan_name":"Free","searches_per_month":100})", kJSON);
  });
  std::vector<std::thread> callers;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&] {
      auto r = usage();
      if (r && r->status == 200) ++ok;
    });
  // The threads use ok by reference, so all must have ended before it is checked and goes out of
  // scope.
  for (auto& t : callers) t.join();
  EXPECT_EQ(ok, 4);
  EXPECT_EQ(accountReads_, 1);
}

}  // namespace
}  // namespace pemberlox
