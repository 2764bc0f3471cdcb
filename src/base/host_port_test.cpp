/*
 * Runs splitHostPort over a table of accepted and refused addresses, then checks the exact error
 * text for three ways to fail.
 */
#include "base/host_port.h"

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
      {"example.com:443", true, "example.com", "443"},
      {"localhost:", true, "localhost", ""},
      {":80", true, "", "80"},
      {"[::1]:80", true, "::1", "80"},
      {"[2001:db8::1]:80", true, "2001:db8::1", "80"},
      {"[127.0.0.1]:80", true, "127.0.0.1", "80"},
      {"localhost", false, "", ""},
      {"127.0.0.1", false, "", ""},
      {"", false, "", ""},
      {"::1:80", false, "", ""},
      {"2001:db8::1:80", false, "", ""},
      {"[2001:db8::1:80", false, "", ""},
      {"[::1]", false, "", ""},
      {"[::1]80", false, "", ""},
      {"[::1]:80:90", false, "", ""},
      {"[local]host:80", false, "", ""},
      {"local]host:80", false, "", ""},
      {"a[b:80", false, "", ""},
  };
  for (const Case& c : cases) {
    auto hp = splitHostPort(c.in);
    // A row with the wrong outcome ends the test, whereas a wrong host or port below is reported
    // and later rows still run.
    ASSERT_EQ(hp.has_value(), c.ok) << c.in;
    // A refused address has no halves to compare, so the empty columns of its row go unused.
    if (!hp) continue;
    EXPECT_EQ(hp->host, c.host) << c.in;
    EXPECT_EQ(hp->port, c.port) << c.in;
  }
}

TEST(SplitHostPortTest, ErrorsNameTheAddress) {
  EXPECT_EQ(splitHostPort("example.com").error().text(),
            "address example.com: missing port in address");
  // The last colon passes the port check, but the host before it, "::1", still holds colons.
  EXPECT_EQ(splitHostPort("::1:80").error().text(), "address ::1:80: too many colons in address");
  // The unclosed bracket is noticed before any colon in the host is looked for.
  EXPECT_EQ(splitHostPort("[::1:80").error().text(), "address [::1:80: missing ']' in address");
}

}  // namespace
}  // namespace pemberlox
