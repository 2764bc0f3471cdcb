/*
 * Exercises path matching with hand-made patterns, then route lookup against the program's own
 * table.
 */
#include "api/routes.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(MatchPatternTest, Cases) {
  struct Case {
    std::string_view pattern, path;
    bool match;
    PathParams params;
  } cases[] = {
      {"/api/ping", "/api/ping", true, {}},
      {"/api/ping", "/api/ping/", false, {}},
      {"/api/ping", "/api/pin", false, {}},
      {"/api/ping", "/api", false, {}},
      {"/api/ping", "/api//ping", false, {}},
      {"/", "/", true, {}},
      {"/api/leads/{id}", "/api/leads/0a1b", true, {{"id", "0a1b"}}},
      {"/api/leads/{id}", "/api/leads/", false, {}},
      {"/api/leads/{id}", "/api/leads", false, {}},
      {"/api/leads/{id}", "/api/leads/a/b", false, {}},
      {"/api/{kind}/{id}", "/api/jobs/7", true, {{"kind", "jobs"}, {"id", "7"}}},
  };
  for (const Case& c : cases) {
    // Starts with a leftover entry to prove that a match replaces old params instead of adding to
    // them.
    PathParams got{{"stale", "x"}};
    EXPECT_EQ(matchPattern(c.pattern, c.path, got), c.match) << c.pattern << " " << c.path;
    // Params are compared only on a match, since a mismatch found midway may leave earlier
    // captures behind.
    if (c.match) {
      EXPECT_EQ(got, c.params) << c.pattern << " " << c.path;
    }
  }
}

TEST(FindRouteTest, MethodsAndHead) {
  PathParams params;
  const Route* ping = findRoute(routeTable(), "GET", "/api/ping", params);
  ASSERT_NE(ping, nullptr);
  EXPECT_FALSE(ping->token);
  // Comparing pointers shows that HEAD reaches the very same row as GET.
  EXPECT_EQ(findRoute(routeTable(), "HEAD", "/api/ping", params), ping);
  EXPECT_EQ(findRoute(routeTable(), "POST", "/api/ping", params), nullptr);

  const Route* quit = findRoute(routeTable(), "POST", "/api/quit", params);
  ASSERT_NE(quit, nullptr);
  EXPECT_TRUE(quit->token);
  // The path exists, but only for POST, so HEAD must find nothing.
  EXPECT_EQ(findRoute(routeTable(), "HEAD", "/api/quit", params), nullptr);
}

}  // namespace
}  // namespace pemberlox
