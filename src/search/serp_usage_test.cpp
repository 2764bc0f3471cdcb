/*
 * Checks what serpUsage returns for the answers of a fake account service: the figures on success,
 * the message for the user on failure. Each test gets a fresh fixture, whose server is built
 * before the endpoints that refer to it. A test sets the answer first, then calls serpUsage, then
 * reads the result and, where it matters, the requests the server recorded.
 */
#include "search/serp_usage.h"

#include <gtest/gtest.h>

#include <chrono>

#include "base/timestamp.h"
#include "search/fake_server_testing.h"

namespace pemberlox {
namespace {

using testing::FakeServer;
using testing::ScopedEndpoints;

class SerpUsageTest : public ::testing::Test {
 protected:
  FakeServer server;
  ScopedEndpoints eps{server};
};

TEST_F(SerpUsageTest, ReadsTheAccountFigures) {
  struct Case {
    const char* body;
    int64_t left;
  };
  // With 0 in total_searches_left the plan's own 80 is expected; with 95 there, 95 is expected
  // over the plan's 80.
  for (const Case& c : {
           Case{R"({"plan_name": "Free Plan", "searches_per_month": 100, "plan_searches_left": 80,
                   "total_searches_left": 0, "this_month_usage": 20, "account_id": "x"})",
                80},
           Case{R"({"plan_name": "Free Plan", "searches_per_month": 100, "plan_searches_left": 80,
                   "total_searches_left": 95, "this_month_usage": 20})",
                95},
       }) {
    server.answer("/account.json", 200, c.body);
    auto u = serpUsage(Context::background(), "a b/c");
    ASSERT_TRUE(u) << u.error().text();
    EXPECT_EQ(u->left, c.left);
    EXPECT_EQ(u->total, 100);
    EXPECT_EQ(u->used, 20);
    EXPECT_EQ(u->planName, "Free Plan");
    auto t = Timestamp::parse(u->checkedAt);
    ASSERT_TRUE(t) << u->checkedAt;
    // The stored time has whole seconds, so it is compared with the clock by a margin, not for
    // equality.
    EXPECT_EQ(t->nanoseconds(), 0);
    EXPECT_LT(std::abs(t->unixSeconds() - Timestamp::now().unixSeconds()), 5);
  }
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].path, "/account.json");
  // The key is form-encoded: the space of "a b/c" becomes + and the slash %2F.
  EXPECT_EQ(reqs[0].query, "api_key=a+b%2Fc");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Pemberlox/1.0 (desktop lead finder)");
}

TEST_F(SerpUsageTest, Failures) {
  auto none = serpUsage(Context::background(), "");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().userMsg(), "No SerpApi key saved yet.");
  // An empty key must fail before anything is sent.
  EXPECT_TRUE(server.requests().empty());

  struct Case {
    int status;
    const char* body;
    const char* message;
  };
  for (const Case& c : {
           Case{401, R"({"error": "Invalid API key."})",
                "SerpApi didn't accept your key. Open Settings and paste it again."},
           Case{200, R"({"error": "Account suspended"})", "SerpApi: Account suspended"},
           Case{400, R"({"error": "No account for api_key=SECRET-key."})",
                "SerpApi: No account for api_key=…-key."},
           Case{500, R"({})", "SerpApi didn't answer (status 500). Try again in a minute."},
           Case{200, "not json", "SerpApi didn't answer (status 200). Try again in a minute."},
           Case{200, R"({"searches_per_month": "many"})",
                "SerpApi didn't answer (status 200). Try again in a minute."},
       }) {
    server.answer("/account.json", c.status, c.body);
    auto u = serpUsage(Context::background(), "SECRET-key");
    ASSERT_FALSE(u) << c.body;
    EXPECT_EQ(u.error().userMsg(), c.message);
    // text() is searched as well as the user message, since the service can echo the key, as in
    // the 400 case.
    EXPECT_EQ(u.error().text().find("SECRET"), std::string::npos);
  }
}

}  // namespace
}  // namespace pemberlox
