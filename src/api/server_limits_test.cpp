// The server's defences against slow, many and malformed clients, and the
// keep-alive round trip. Time limits are shortened through ServerOptions.
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "api/api_server_testing.h"
#include "api/control.h"
#include "api/raw_http_testing.h"

namespace pemberlox {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Waits until the server ends the connection (or `limit` passes); true when it did.
bool closedWithin(int fd, milliseconds limit) {
  const auto end = steady_clock::now() + limit;
  char buf[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    if (::recv(fd, buf, sizeof buf, 0) <= 0) return true;
  }
}

// Sends the bytes one at a time, `gap` apart, until the server closes the
// connection or the bytes run out; tells how long the server let it go on.
milliseconds dripUntilClosed(int fd, const std::string& bytes, milliseconds gap) {
  const auto t0 = steady_clock::now();
  for (char c : bytes) {
    if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) break;
    if (closedWithin(fd, gap)) break;
  }
  return std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0);
}

TEST_F(ServerTest, KeptAliveAnswersGoOutAtOnce) {
  start();
  httplib::Client c = client();
  c.set_keep_alive(true);
  std::vector<double> ms;
  for (int i = 0; i < 20; ++i) {
    const auto t0 = steady_clock::now();
    auto r = c.Get("/api/ping");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->body, "pemberlox");
    ms.push_back(std::chrono::duration<double, std::milli>(steady_clock::now() - t0).count());
  }
  std::ranges::sort(ms);
  // An answer held back until the client's delayed acknowledgement takes
  // some 40 ms; an answer sent at once, well under a millisecond.
  EXPECT_LT(ms[ms.size() / 2], 30.0);
}

TEST_F(ServerTest, HeadTimeLimitCountsFromTheHeadsStart) {
  options_.headerTimeout = milliseconds(500);
  start();
  // A head that keeps coming, a byte every 100 ms, is cut off all the same.
  const std::string head = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\n" +
                           "X-Padding: " + std::string(200, 'x') + "\r\n\r\n";
  int fd = connectTo(port());
  ASSERT_GE(fd, 0);
  const milliseconds lasted = dripUntilClosed(fd, head, milliseconds(100));
  ::close(fd);
  EXPECT_GE(lasted, milliseconds(400));
  EXPECT_LT(lasted, milliseconds(3000));

  // A head that stops half-way is cut off too.
  fd = connectTo(port());
  ASSERT_GE(fd, 0);
  const std::string half = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\n";
  ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(closedWithin(fd, milliseconds(3000)));
  ::close(fd);
}

TEST_F(ServerTest, IdleKeptAliveConnectionsEndAfterTheIdleLimit) {
  options_.idleTimeout = milliseconds(400);
  options_.headerTimeout = milliseconds(10'000);
  start();
  int fd = connectTo(port());
  ASSERT_GE(fd, 0);
  const std::string ping = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL), ssize_t(ping.size()));
    char buf[1024];
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 3000), 0);
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    ASSERT_GT(n, 0);
    EXPECT_THAT(std::string(buf, n), StartsWith("HTTP/1.1 200"));
    // Still open after a pause shorter than the limit.
    if (i == 0) {
      EXPECT_FALSE(closedWithin(fd, milliseconds(150)));
    }
  }
  const auto t0 = steady_clock::now();
  EXPECT_TRUE(closedWithin(fd, milliseconds(3000)));
  EXPECT_GE(steady_clock::now() - t0, milliseconds(300));
  ::close(fd);
}

// Raises the soft descriptor limit to the hard one, for tests with many sockets.
void raiseDescriptorLimit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
  }
}

TEST_F(ServerTest, SlowClientsDoNotKeepAFreshRequestWaiting) {
  raiseDescriptorLimit();
  start();
  constexpr int kSlowClients = 300;
  std::vector<int> slow;
  const std::string head = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: ";
  for (int i = 0; i < kSlowClients; ++i) {
    int fd = connectTo(port());
    ASSERT_GE(fd, 0) << i;
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread dripper([&] {
    while (!done) {
      for (int fd : slow) ::send(fd, "x", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  std::this_thread::sleep_for(milliseconds(300));
  for (int i = 0; i < 5; ++i) {
    httplib::Client c = client();
    c.set_connection_timeout(1, 0);
    c.set_read_timeout(1, 0);
    const auto t0 = steady_clock::now();
    auto r = c.Get("/api/ping");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->body, "pemberlox");
    EXPECT_LT(steady_clock::now() - t0, milliseconds(1000));
  }
  done = true;
  dripper.join();
  // Closing cuts the slow connections instead of waiting out their limit.
  EXPECT_LT(stop(), milliseconds(3000));
  for (int fd : slow) ::close(fd);
}

TEST_F(ServerTest, WaitingConnectionsOverTheLimitMakeRoomForNewOnes) {
  options_.maxOpen = 20;
  start();
  std::vector<int> stalled;
  for (int i = 0; i < 30; ++i) {
    int fd = connectTo(port());
    ASSERT_GE(fd, 0);
    ::send(fd, "GET", 3, MSG_NOSIGNAL);
    stalled.push_back(fd);
    std::this_thread::sleep_for(milliseconds(2));
  }
  auto r = client().Get("/api/ping");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->body, "pemberlox");
  // The first to come, waiting longest, were the ones let go.
  EXPECT_TRUE(closedWithin(stalled.front(), milliseconds(1000)));
  EXPECT_FALSE(closedWithin(stalled.back(), milliseconds(100)));
  for (int fd : stalled) ::close(fd);
}

// GET /api/hold: waits until the test lets it go, counting how many wait at once.
struct Holding {
  std::mutex mu;
  std::condition_variable cv;
  int inside = 0;
  int most = 0;
  int answered = 0;
  bool open = false;
};
Holding* holding = nullptr;

void handleHold(App&, const httplib::Request&, httplib::Response& res, const PathParams&) {
  std::unique_lock lock(holding->mu);
  holding->most = std::max(holding->most, ++holding->inside);
  holding->cv.notify_all();
  holding->cv.wait(lock, [] { return holding->open; });
  --holding->inside;
  ++holding->answered;
  res.set_content("held", "text/plain");
}

const Route kHoldRoutes[] = {
    {"GET", "/api/ping", false, handlePing},
    {"GET", "/api/hold", false, handleHold},
};

TEST_F(ServerTest, RequestsServedAtOnceAreCapped) {
  Holding h;
  holding = &h;
  options_.maxServing = 2;
  start(kHoldRoutes);
  std::vector<std::thread> clients;
  std::atomic<int> ok{0};
  for (int i = 0; i < 5; ++i) {
    clients.emplace_back([&] {
      auto r = client().Get("/api/hold");
      if (r && r->body == "held") ++ok;
    });
  }
  {
    std::unique_lock lock(h.mu);
    ASSERT_TRUE(h.cv.wait_for(lock, milliseconds(3000), [&] { return h.inside == 2; }));
  }
  std::this_thread::sleep_for(milliseconds(200));  // time for a third to get in, were it allowed
  {
    std::lock_guard lock(h.mu);
    EXPECT_EQ(h.most, 2);
    h.open = true;
  }
  h.cv.notify_all();
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(ok, 5);  // the others waited their turn and were answered
  // The workers are done with `holding` only once they have ended.
  stop();
  holding = nullptr;
}

TEST_F(ServerTest, ARequestSentBeforeTheClientStopsSendingIsAnswered) {
  start();
  int fd = connectTo(port());
  ASSERT_GE(fd, 0);
  const std::string ping = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
  ::send(fd, ping.data(), ping.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buf[1024];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 3000) > 0) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  EXPECT_THAT(answer, StartsWith("HTTP/1.1 200"));
  EXPECT_THAT(answer, ::testing::EndsWith("pemberlox"));
}

TEST_F(ServerTest, CallersTheGuardsTurnAwayAreAnsweredBeforeTheirBodyIsRead) {
  options_.bodyReadTimeout = std::chrono::seconds(5);
  start();
  const std::string length = "Content-Length: 100000\r\n";
  struct Case {
    const char* what;
    std::string head;
  } cases[] = {
      {"no token", "PUT /api/settings HTTP/1.1\r\nHost: " + host() + "\r\n" + length},
      {"a wrong token",
       "POST /api/quit HTTP/1.1\r\nHost: " + host() + "\r\nX-Token: nope\r\n" + length},
      {"a foreign host",
       "POST /api/quit HTTP/1.1\r\nHost: example.com\r\nX-Token: " + token() + "\r\n" + length},
  };
  for (const Case& c : cases) {
    // Only the head and the first bytes of the body are sent; the rest never comes.
    const auto t0 = steady_clock::now();
    const std::string answer = rawExchange(port(), c.head + "\r\n{\"serpApiKey\":");
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - t0);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 403")) << c.what;
    EXPECT_THAT(answer, HasSubstr("Connection: close")) << c.what;
    EXPECT_LT(took, milliseconds(4000)) << c.what << ": the body was waited for";
  }
  EXPECT_FALSE(app_->quit.waitFor(milliseconds(300)));

  // With the token, the body is read and the call made.
  const std::string quit = "POST /api/quit HTTP/1.1\r\nHost: " + host() +
                           "\r\nX-Token: " + token() +
                           "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
  EXPECT_THAT(rawExchange(port(), quit), StartsWith("HTTP/1.1 200"));
  EXPECT_TRUE(app_->quit.waitFor(milliseconds(2000)));
}

TEST_F(ServerTest, MalformedFramingIsRefused) {
  start();
  const std::string host = "Host: " + this->host() + "\r\n";
  const std::string token = "X-Token: " + this->token() + "\r\n";
  struct Case {
    const char* what;
    std::string headers;
    int status;
    std::string error;
  } cases[] = {
      {"two Host headers", host + "Host: example.com:80\r\n", 400, "more than one Host header"},
      {"two lengths", host + "Content-Length: 2\r\nContent-Length: 3\r\n", 400,
       "conflicting Content-Length headers"},
      {"a word for a length", host + "Content-Length: abc\r\n", 400,
       "invalid Content-Length \\\"abc\\\""},
      {"a signed length", host + "Content-Length: +2\r\n", 400,
       "invalid Content-Length \\\"+2\\\""},
      {"a negative length", host + "Content-Length: -1\r\n", 400,
       "invalid Content-Length \\\"-1\\\""},
      {"two numbers in one", host + "Content-Length: 2, 2\r\n", 400,
       "invalid Content-Length \\\"2, 2\\\""},
      {"over the body limit", host + "Content-Length: 10485761\r\n", 413,
       "That request is too large."},
      // Only chunks tell where a body ends; with another coding the body
      // would be read until the client closes.
      {"a coding other than chunks", host + "Transfer-Encoding: gzip\r\n", 400,
       "unsupported Transfer-Encoding \\\"gzip\\\""},
      {"chunks beside a length", host + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", 400,
       "both Transfer-Encoding and Content-Length"},
  };
  for (const Case& c : cases) {
    const std::string answer =
        rawExchange(port(), "POST /api/quit HTTP/1.1\r\n" + token + c.headers + "\r\n{}");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(c.status))) << c.what;
    EXPECT_THAT(answer, HasSubstr("Content-Type: application/json")) << c.what;
    EXPECT_THAT(answer, HasSubstr("\r\n\r\n{\"error\":\"" + c.error + "\"}\n")) << c.what;
    EXPECT_THAT(answer, HasSubstr("Connection: close")) << c.what;
  }
  EXPECT_FALSE(app_->quit.waitFor(milliseconds(300)));

  // The same length twice, or exactly the limit, is fine.
  const std::string ping = "GET /api/ping HTTP/1.1\r\n" + host + "Connection: close\r\n";
  EXPECT_THAT(rawExchange(port(), ping + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n"),
              StartsWith("HTTP/1.1 200"));
}

// Requests whose framing fails while they are read: a body cut short or
// badly chunked or encoded, a request line it cannot read, a head over the
// size limit. Each gets one answer in the API's error shape, and the
// connection ends after it, as the bytes that follow can't be trusted to
// start a request.
TEST_F(ServerTest, FramingFaultsAreAnsweredInTheErrorShapeAndEndTheConnection) {
  options_.bodyReadTimeout = milliseconds(300);
  start();
  const std::string head = "Host: " + host() + "\r\nX-Token: " + token() + "\r\n";
  const std::string put = "PUT /api/settings HTTP/1.1\r\n" + head;
  const std::string oversized = "X-Pad: " + std::string(7000, 'x') + "\r\n";
  std::string overLimit;
  for (int i = 0; i < 10; ++i) overLimit += oversized;
  struct Case {
    const char* what;
    std::string request;
    int status;
    std::string error;
  } cases[] = {
      {"a body cut short", put + "Content-Length: 100\r\n\r\n{}", 400,
       "request body shorter than its Content-Length"},
      {"a chunk size that is not a number",
       put + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400,
       "malformed chunked request body"},
      {"a chunk size too large",
       put + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n{}\r\n0\r\n\r\n", 400,
       "malformed chunked request body"},
      {"chunks cut short", put + "Transfer-Encoding: chunked\r\n\r\n5\r\n{}", 400,
       "malformed chunked request body"},
      {"a body that is not gzip", put + "Content-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}",
       400, R"(request body could not be decoded from Content-Encoding \"gzip\")"},
      {"a garbage request line", "GARBAGE\r\n\r\n", 400, "malformed request"},
      {"an unknown version", "GET /api/ping HTTP/9\r\n" + head + "\r\n", 400, "malformed request"},
      {"an unknown method", "FETCH /api/ping HTTP/1.1\r\n" + head + "\r\n", 400,
       "malformed request"},
      {"a target too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + head + "\r\n", 414,
       "request target too long"},
      {"a head over the limit", "GET /api/ping HTTP/1.1\r\n" + head + overLimit + "\r\n", 431,
       "That request's headers are too large."},
      {"a head over the limit that never ends", "GET /api/ping HTTP/1.1\r\n" + head + overLimit,
       431, "That request's headers are too large."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t0 = steady_clock::now();
    const std::string answer = rawExchange(port(), c.request);
    // Closed by the server, not by the exchange's own time limit.
    EXPECT_LT(steady_clock::now() - t0, milliseconds(4000));
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 " + std::to_string(c.status) + " "));
    EXPECT_THAT(answer, HasSubstr("Content-Type: application/json\r\n"));
    EXPECT_THAT(answer, HasSubstr("Connection: close\r\n"));
    EXPECT_THAT(answer, ::testing::EndsWith("\r\n\r\n{\"error\":\"" + c.error + "\"}\n"));
    // One answer: what followed a bad request line was not read as requests.
    EXPECT_EQ(answer.find("HTTP/1.1 ", 1), std::string::npos) << answer;
  }

  // A head under the limit, of many headers, is served.
  std::string many;
  for (int i = 0; i < 50; ++i)
    many += "X-Pad-" + std::to_string(i) + ": " + std::string(1000, 'x') + "\r\n";
  EXPECT_THAT(
      rawExchange(port(), "GET /api/ping HTTP/1.1\r\n" + head + many + "Connection: close\r\n\r\n"),
      StartsWith("HTTP/1.1 200"));
  // A bad Range on an interface file is answered so too, on a connection that stays usable.
  const std::string ranged = "GET /app.js HTTP/1.1\r\n" + head + "Range: bytes=zz\r\n\r\n" +
                             "GET /api/ping HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n";
  const std::string both = rawExchange(port(), ranged);
  EXPECT_THAT(both, StartsWith("HTTP/1.1 416 "));
  EXPECT_THAT(both, HasSubstr("{\"error\":\"invalid Range header\"}\n"));
  EXPECT_THAT(both, ::testing::EndsWith("pemberlox"));
}

}  // namespace
}  // namespace pemberlox
