/*
 * Exercises one HTTP exchange over an in-memory stream, so that no socket is needed, and checks
 * both the bytes answered and how the connection goes on. The fixture cuts a request into its
 * head, handed over as text, and the rest, left in the stream for the exchange to read. What is
 * still unread afterwards shows whether the stream lines up with the next request.
 */
#include "api/http_exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "api/connection.h"
#include "api/control.h"
#include "api/memory_stream.h"
#include "store/store.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// Repeats the body, so that the answer shows which bytes were read as the body.
void handleEcho(App&, const httplib::Request& req, httplib::Response& res, const PathParams&) {
  res.status = 200;
  res.set_content("echo:" + req.body, "text/plain");
}

// Ends in the catch-all of serveExchange, which answers 500 from a fresh response and counts the
// stream as out of step.
void handleFail(App&, const httplib::Request&, httplib::Response&, const PathParams&) {
  throw std::runtime_error("handler failed");
}

const Route kRoutes[] = {
    {"GET", "/api/ping", false, handlePing},
    {"POST", "/api/echo", true, handleEcho},
    {"PUT", "/api/fail", true, handleFail},
};

class HttpExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto store = OpenStore(dir_.path());
    ASSERT_TRUE(store) << store.error().text();
    store_ = std::move(*store);
    app_ = std::make_unique<App>(*store_, kToken, dir_.path());
  }

  // Serves the one request at the start of `bytes`; the answer lands in out_.
  After serve(const std::string& bytes) {
    // For a request ending in "hiNEXT" with a Content-Length of 2, the stream starts at "hiNEXT",
    // and "NEXT" is left in rest_ once the body is read.
    const size_t head = requestHeadSize(bytes);
    MemoryStream rest(std::string_view(bytes).substr(head));
    const ExchangeContext ctx{*app_, kRoutes, std::chrono::seconds(7)};
    const After after = serveExchange(ctx, std::string_view(bytes).substr(0, head), rest);
    out_ = rest.output();
    rest_ = rest.unread();
    return after;
  }

  // Members are destroyed in reverse order: the app goes before the store it was built on, and the
  // store before its directory.
  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<App> app_;
  std::string out_;
  std::string rest_;
};

// The port matters: the host guard counts a Host without one as empty and would answer 403.
const std::string kHost = "Host: 127.0.0.1:1\r\n";
const std::string kWithToken = kHost + "X-Token: " + kToken + "\r\n";

TEST_F(HttpExchangeTest, AConnectionGoesOnOnlyWhileItsStreamIsInStep) {
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    After after;
  } cases[] = {
      {"a body read whole",
       "POST /api/echo HTTP/1.1\r\n" + kWithToken + "Content-Length: 2\r\n\r\nhiNEXT", "200",
       After::kNextRequest},
      {"the client's close", "GET /api/ping HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\nNEXT",
       "200", After::kClose},
      {"a body the guards left unread",
       "POST /api/echo HTTP/1.1\r\n" + kHost + "Content-Length: 2\r\n\r\nhi", "403",
       After::kDrainAndClose},
      {"no body for the guards to leave", "POST /api/echo HTTP/1.1\r\n" + kHost + "\r\nNEXT", "403",
       After::kNextRequest},
      {"a body on a GET", "GET /api/ping HTTP/1.1\r\n" + kHost + "Content-Length: 2\r\n\r\nhi",
       "200", After::kDrainAndClose},
      {"a Range that cannot be told", "GET /api/ping HTTP/1.1\r\n" + kHost + "Range: x\r\n\r\nNEXT",
       "416", After::kNextRequest},
      {"the same with a body",
       "POST /api/echo HTTP/1.1\r\n" + kWithToken + "Range: x\r\nContent-Length: 2\r\n\r\nhi",
       "416", After::kDrainAndClose},
      {"framing refused", "POST /api/echo HTTP/1.1\r\n" + kWithToken + "Content-Length: x\r\n\r\n",
       "400", After::kDrainAndClose},
      {"a head that cannot be read", "GET /api/ping HTTP/1.1 x\r\n" + kHost + "\r\nNEXT", "400",
       After::kDrainAndClose},
      {"a handler that throws", "PUT /api/fail HTTP/1.1\r\n" + kWithToken + "\r\n", "500",
       After::kDrainAndClose},
  };
  // out_ still holds the last case's answer after the loop, so the handler that throws must stay
  // the last case for the check of the error shape.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const After after = serve(c.request);
    EXPECT_EQ(after, c.after);
    EXPECT_THAT(out_, StartsWith(std::string("HTTP/1.1 ") + c.status + " "));
    // Only a connection that goes on needs its leftover bytes to be exactly the next request.
    if (after == After::kNextRequest) {
      EXPECT_EQ(rest_, "NEXT");
    }
  }
  // The error shape, also for a fault no handler answered.
  EXPECT_THAT(out_, EndsWith("\r\n\r\n{\"error\":\"request refused\"}\n"));
}

// The second request lacks the token, so the guards answer from the head alone; an interim 100
// would come before the 403 and fail the check.
TEST_F(HttpExchangeTest, ContinueGoesOutOnlyForABodyThatWillBeRead) {
  const std::string expect = "Expect: 100-continue\r\nContent-Length: 2\r\n\r\nhi";
  serve("POST /api/echo HTTP/1.1\r\n" + kWithToken + expect);
  EXPECT_THAT(out_, StartsWith("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"));
  EXPECT_THAT(out_, EndsWith("echo:hi"));
  serve("POST /api/echo HTTP/1.1\r\n" + kHost + expect);
  EXPECT_THAT(out_, StartsWith("HTTP/1.1 403 "));
}

// The answer is written without a parsed request. Draining follows because the write succeeded; a
// failed one would give kClose.
TEST(HttpExchangeHeadTooLargeTest, IsAnswered431AndEndsTheConnection) {
  MemoryStream stream("");
  EXPECT_EQ(refuseHeadTooLarge(stream), After::kDrainAndClose);
  EXPECT_THAT(stream.output(), StartsWith("HTTP/1.1 431 Request Header Fields Too Large\r\n"));
  EXPECT_THAT(stream.output(), HasSubstr("Connection: close\r\n"));
  EXPECT_THAT(stream.output(),
              EndsWith("\r\n\r\n{\"error\":\"That request's headers are too large.\"}\n"));
}

}  // namespace
}  // namespace pemberlox
