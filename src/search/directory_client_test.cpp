/*
 * Sends real HTTP requests over loopback through the process-wide directory client and checks both
 * what comes back and what went out on the wire. A fake server records each request it gets, while
 * a peer that accepts but never answers stands in for a hung service. The client is one static
 * object, so its idle handles pass from one test to the next when they share a process, and no
 * test may rely on a fresh connection.
 */
#include "search/directory_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "search/fake_server_testing.h"

namespace pemberlox {
namespace {

using namespace std::chrono_literals;
using testing::FakeServer;
using testing::SilentPeer;

// A limit has to be set here: the struct's own default of 0 leaves no room in the write callback,
// so a non-empty body would come back empty and still count as a success.
DirectoryRequest get(const std::string& url, size_t maxBody = 1024) {
  DirectoryRequest r;
  r.url = url;
  r.maxBody = maxBody;
  return r;
}

TEST(DirectoryClient, SendsOnlyItsUserAgentAndKeepsNoCookies) {
  FakeServer server;
  // Path=/ makes the cookie valid for "/b" too, so a client that kept cookies would show it in the
  // second request.
  server.handle("/a", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "session=abc; Path=/");
    res.set_content("first", "text/plain");
  });
  server.answer("/b", 201, "second", "text/plain");

  auto a = directoryClient().send(Context::background(), get(server.url("/a")));
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(a->body, "first");
  DirectoryRequest b = get(server.url("/b?x=1"));
  b.headers = {{"Accept-Language", "en"}};
  auto second = directoryClient().send(Context::background(), b);
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_EQ(second->status, 201);
  EXPECT_EQ(second->body, "second");

  // The two sends run one after the other, so index 0 is "/a" and index 1 is "/b?x=1".
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("User-Agent"), "Pemberlox/1.0 (desktop lead finder)");
    EXPECT_FALSE(r.has("Cookie"));
    EXPECT_FALSE(r.has("Accept"));
  }
  EXPECT_EQ(reqs[1].query, "x=1");
  EXPECT_EQ(reqs[1].header("Accept-Language"), "en");
}

TEST(DirectoryClient, PostsTheBodyAsGivenWithoutWaitingForContinue) {
  FakeServer server;
  server.answer("/post", 200, "ok", "text/plain");
  DirectoryRequest r = get(server.url("/post"));
  r.method = "POST";
  // Long enough for libcurl to ask for 100-continue on its own (and not a
  // form, which the test server caps at 8 KiB).
  r.headers = {{"Content-Type", "application/octet-stream"}};
  // 2 << 20 is 2,097,152 bytes.
  r.body = std::string(2 << 20, 'x');
  auto resp = directoryClient().send(Context::background(), r);
  ASSERT_TRUE(resp) << resp.error().text();
  auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].body, r.body);
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/octet-stream");
  EXPECT_FALSE(reqs[0].has("Expect"));
}

TEST(DirectoryClient, CutsTheBodyAtTheLimitWithoutFailing) {
  FakeServer server;
  const std::string big(300000, 'z');
  server.answer("/big", 200, big, "text/plain");
  server.answer("/exact", 200, "12345", "text/plain");
  // The callback keeps 1000 of the 300000 bytes and then returns 0. libcurl reports that as a
  // write error, which send() turns into a success because the cut flag is set.
  auto cut = directoryClient().send(Context::background(), get(server.url("/big"), 1000));
  ASSERT_TRUE(cut) << cut.error().text();
  EXPECT_EQ(cut->body, std::string(1000, 'z'));
  // The boundary case: 5 bytes fit a room of 5, so the flag stays false and the transfer ends
  // normally.
  auto exact = directoryClient().send(Context::background(), get(server.url("/exact"), 5));
  ASSERT_TRUE(exact) << exact.error().text();
  EXPECT_EQ(exact->body, "12345");
}

TEST(DirectoryClient, UndoesGzip) {
  FakeServer server;
  // "hello gzip" compressed, with the header that says so.
  const std::string gz(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\x48\xaf\xca\x2c\x00\x00"
      "\x19\x6a\xd2\xdf\x0a\x00\x00\x00",
      30);
  // The lambda holds its own copy of gz, since it runs later on a server thread.
  server.handle("/gz", [gz](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(gz, "text/plain");
  });
  auto resp = directoryClient().send(Context::background(), get(server.url("/gz")));
  ASSERT_TRUE(resp) << resp.error().text();
  EXPECT_EQ(resp->body, "hello gzip");
}

TEST(DirectoryClient, FailsWhenNothingListens) {
  int port;
  {
    // The server picks a free port and closes it at the end of this scope, which leaves a port
    // number where nothing listens. url("") is the bare prefix and the port, so stripping the
    // prefix leaves just the digits.
    FakeServer gone;
    port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  auto r = directoryClient().send(Context::background(),
                                  get("http://127.0.0.1:" + std::to_string(port) + "/"));
  EXPECT_FALSE(r);
}

TEST(DirectoryClient, CancellingTheContextEndsARequestInFlight) {
  SilentPeer peer;
  Context ctx = Context::background().withCancel();
  // The thread captures a copy of ctx, so the test also relies on copies sharing one cancelled
  // state.
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(200ms);
    ctx.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  auto r = directoryClient().send(ctx, get(peer.url()));
  const auto took = std::chrono::steady_clock::now() - start;
  // The join comes before the assertions because a failed ASSERT returns at once, and destroying a
  // joinable std::thread terminates the program.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "context canceled");
  // Cancelling at 200 ms plus a check every 50 ms ends well inside this bound, while the client's
  // own limit is 45 s.
  EXPECT_LT(took, 2s);
}

TEST(DirectoryClient, TheContextDeadlineEndsARequest) {
  SilentPeer peer;
  const auto start = std::chrono::steady_clock::now();
  auto r = directoryClient().send(Context::background().withTimeout(300ms), get(peer.url()));
  EXPECT_FALSE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

  // A context that has already ended is refused at the top of send(), before a handle is taken.
  Context ended = Context::background().withCancel();
  ended.cancel();
  EXPECT_FALSE(directoryClient().send(ended, get(peer.url())));
}

TEST(DirectoryClient, ServesSeveralThreadsAtOnce) {
  FakeServer server;
  server.answer("/t", 200, "same", "text/plain");
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  // Six threads are more than the four idle connections the pool is built with. Together they make
  // 6 * 5 = 30 requests.
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 5; ++j) {
        auto r = directoryClient().send(Context::background(), get(server.url("/t")));
        if (r && r->body == "same") ++good;
      }
    });
  }
  // The threads hold references to locals of this test, so they must end before it returns and
  // before the count is read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 30);
}

}  // namespace
}  // namespace pemberlox
