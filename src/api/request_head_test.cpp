#include "api/request_head.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pemberlox {
namespace {

TEST(RequestHeadTest, ReadsTheRequestLineAndHeaderFields) {
  const auto req = parseRequestHead(
      "\r\nGET  /api/p%69ng?fresh=1&q=a+b%21 HTTP/1.1\r\n"
      "Host: 127.0.0.1:8080\r\n"
      "X-Spaced: \t a b \t\r\n"
      "X-Blank:   \r\n"
      "not a field\r\n"
      "host: second\r\n"
      "\r\n");
  ASSERT_TRUE(req) << req.error();
  EXPECT_EQ(req->method, "GET");
  EXPECT_EQ(req->target, "/api/p%69ng?fresh=1&q=a+b%21");
  EXPECT_EQ(req->path, "/api/ping");
  EXPECT_EQ(req->version, "HTTP/1.1");
  EXPECT_EQ(req->get_param_value("fresh"), "1");
  EXPECT_EQ(req->get_param_value("q"), "a b!");
  // Names match in any letter case, values are kept as sent, blanks around
  // them dropped; a line without a colon is passed over.
  EXPECT_EQ(req->get_header_value_count("Host"), 2u);
  EXPECT_EQ(req->get_header_value("X-Spaced"), "a b");
  EXPECT_TRUE(req->has_header("X-Blank"));
  EXPECT_EQ(req->get_header_value("X-Blank"), "");
  EXPECT_EQ(req->headers.size(), 4u);
}

TEST(RequestHeadTest, RefusesHeadsItCannotRead) {
  const std::string host = "Host: h:1\r\n";
  // A request line of exactly the limit, line end included, and one byte more.
  const std::string longest =
      "GET /" + std::string(kMaxRequestLineBytes - 16, 'a') + " HTTP/1.1\r\n";
  ASSERT_EQ(longest.size(), kMaxRequestLineBytes);
  const std::string longestField = "X: " + std::string(kMaxHeaderLineBytes - 5, 'x') + "\r\n";
  ASSERT_EQ(longestField.size(), kMaxHeaderLineBytes);
  struct Case {
    const char* what;
    std::string head;
    std::optional<int> status;  // nullopt: read
  } cases[] = {
      {"the longest request line", longest + host + "\r\n", std::nullopt},
      {"a request line too long", "GET /a" + longest.substr(5) + host + "\r\n", 414},
      {"the longest field line", "GET / HTTP/1.1\r\n" + longestField + "\r\n", std::nullopt},
      {"a field line too long", "GET / HTTP/1.1\r\nX: x" + longestField.substr(3) + "\r\n", 400},
      {"a request line ended by a bare LF", "GET / HTTP/1.1\n" + host + "\r\n", 400},
      {"a field ended by a bare LF", "GET / HTTP/1.1\r\nHost: h:1\n\r\n", 400},
      {"a head ended by a bare LF", "GET / HTTP/1.1\r\n" + host + "\n", 400},
      {"a CR inside a field", "GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", 400},
      {"a NUL inside a field", "GET / HTTP/1.1\r\nX: a" + std::string(1, '\0') + "b\r\n\r\n", 400},
      {"no empty line", "GET / HTTP/1.1\r\n" + host, 400},
      {"a method in lower case", "get / HTTP/1.1\r\n\r\n", 400},
      {"an unknown method", "FETCH / HTTP/1.1\r\n\r\n", 400},
      {"an unknown version", "GET / HTTP/2.0\r\n\r\n", 400},
      {"no version", "GET /\r\n\r\n", 400},
      {"a fourth part", "GET / HTTP/1.1 x\r\n\r\n", 400},
      {"tabs between the parts", "GET\t/\tHTTP/1.1\r\n\r\n", 400},
      {"a control character in the target", "GET /a\x01 HTTP/1.1\r\n\r\n", 400},
      {"DEL in the target", "GET /a\x7F HTTP/1.1\r\n\r\n", 400},
      {"nothing but empty lines", "\r\n\r\n", 400},
  };
  for (const Case& c : cases) {
    const auto req = parseRequestHead(c.head);
    if (c.status) {
      ASSERT_FALSE(req) << c.what;
      EXPECT_EQ(req.error(), *c.status) << c.what;
    } else {
      EXPECT_TRUE(req) << c.what;
    }
  }
}

TEST(RequestHeadTest, ByteRanges) {
  using R = httplib::Ranges;
  std::string sixteen = "bytes=0-0";
  for (size_t i = 1; i < kMaxByteRanges; ++i) sixteen += ",0-0";
  struct Case {
    std::string value;
    std::optional<R> ranges;
  } cases[] = {
      {"bytes=0-99", R{{0, 99}}},
      {"bytes=10-", R{{10, -1}}},
      {"bytes=-5", R{{-1, 5}}},
      {"bytes=-", R{{-1, -1}}},
      {"bytes=0-1, 3-4,\t5-", R{{0, 1}, {3, 4}, {5, -1}}},
      {"bytes=4-4", R{{4, 4}}},
      {sixteen, R(kMaxByteRanges, {0, 0})},
      {sixteen + ",0-0", std::nullopt},
      {"bytes=5-1", std::nullopt},
      {"Bytes=0-1", std::nullopt},
      {"bytes=", std::nullopt},
      {"bytes=0-1,", std::nullopt},
      {"bytes= 0-1", std::nullopt},
      {"bytes=a-1", std::nullopt},
      {"bytes=+1-2", std::nullopt},
      {"bytes=--2", std::nullopt},
      {"bytes=1-2-3", std::nullopt},
      {"bytes=99999999999999999999-", std::nullopt},
      {"items=0-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseByteRanges(c.value), c.ranges) << c.value;
}

TEST(RequestHeadTest, WhetherTheClientEndsTheConnection) {
  struct Case {
    const char* version;
    const char* connection;  // null: no such header
    bool ends;
  } cases[] = {
      {"HTTP/1.1", nullptr, false},
      {"HTTP/1.1", "keep-alive", false},
      {"HTTP/1.1", "close", true},
      {"HTTP/1.1", "Close", true},
      {"HTTP/1.1", "TE, close", true},
      {"HTTP/1.1", "closed", false},
      {"HTTP/1.0", nullptr, true},
      {"HTTP/1.0", "Keep-Alive", false},
      {"HTTP/1.0", "keep-alive, close", true},
  };
  for (const Case& c : cases) {
    httplib::Request req;
    req.version = c.version;
    if (c.connection) req.set_header("Connection", c.connection);
    EXPECT_EQ(clientEndsConnection(req), c.ends)
        << c.version << " " << (c.connection ? c.connection : "-");
  }
}

}  // namespace
}  // namespace pemberlox
