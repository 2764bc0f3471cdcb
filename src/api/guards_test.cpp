#include "api/guards.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(SplitHostPortTest, Cases) {
  struct Case {
    std::string_view in;
    bool ok;
    std::string_view host, port;
  } cases[] = {
      {"127.0.0.1:47818", true, "127.0.0.1", "47818"},
      {"localhost:80", true, "localhost", "80"},
      {"localhost:", true, "localhost", ""},
      {":80", true, "", "80"},
      {"[::1]:80", true, "::1", "80"},
      {"[127.0.0.1]:80", true, "127.0.0.1", "80"},
      {"localhost", false, "", ""},
      {"127.0.0.1", false, "", ""},
      {"", false, "", ""},
      {"::1:80", false, "", ""},
      {"[::1]", false, "", ""},
      {"[::1]80", false, "", ""},
      {"[local]host:80", false, "", ""},
      {"local]host:80", false, "", ""},
  };
  for (const Case& c : cases) {
    auto hp = splitHostPort(c.in);
    ASSERT_EQ(hp.has_value(), c.ok) << c.in;
    if (!hp) continue;
    EXPECT_EQ(hp->host, c.host) << c.in;
    EXPECT_EQ(hp->port, c.port) << c.in;
  }
}

TEST(HostAllowedTest, OnlyTheLoopbackNamesByteForByte) {
  EXPECT_TRUE(hostAllowed("127.0.0.1:1"));
  EXPECT_TRUE(hostAllowed("localhost:47818"));
  EXPECT_TRUE(hostAllowed("localhost:"));
  for (std::string_view h : {"localhost", "127.0.0.1", "LocalHost:1", "127.0.0.01:1", "[::1]:1",
                             "localhost.:1", " localhost:1", ""}) {
    EXPECT_FALSE(hostAllowed(h)) << h;
  }
}

}  // namespace
}  // namespace pemberlox
