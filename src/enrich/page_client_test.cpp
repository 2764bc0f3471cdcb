/*
 * Drives PageClient over real sockets on loopback and checks what comes back: page, error text,
 * elapsed time, and what the server saw. LocalServer and httplib servers answer where normal HTTP
 * is enough; RawServer answers where the exact bytes matter or where silence is the point.
 * Handlers and RawServer's loop run on threads of their own, so what they record is read after the
 * fetch has returned, in several places under a mutex or as an atomic. Address tests build their
 * own PageClient with a chosen policy and resolver, so a name can lead to whatever address the
 * case needs. Cleanup that later tests depend on comes before the first ASSERT, because a failed
 * ASSERT leaves the test function at once.
 */
#include "enrich/page_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enrich/site_server_testing.h"

namespace pemberlox {
namespace {

using namespace std::chrono_literals;

// A bare TCP server that answers every request with fixed bytes, or, with no
// answer given, accepts connections (through the kernel's backlog) and never
// answers at all.
class RawServer {
 public:
  // Listens before it returns, so a client may connect as soon as the object exists, even if the
  // serving thread has not run yet.
  explicit RawServer(std::optional<std::string> answer) : answer_(std::move(answer)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is still zero here, so bind lets the kernel pick a free one. getsockname
    // then writes the chosen port back into addr, which is why it must come last in this chain.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 16) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      ADD_FAILURE() << "raw server: cannot listen";
    port_ = ntohs(addr.sin_port);
    // Started last, when fd_ is listening and the other members are initialised. Without an answer
    // there is no thread, and a client's connection is never accepted by this program.
    if (answer_) thread_ = std::thread([this] { serve(); });
  }
  // The order matters: the thread polls fd_, so it must have ended before the descriptor is
  // closed. An idle thread sees stop_ within one poll of 20 ms.
  ~RawServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // Returns a copy made under the lock, because the serving thread may append while the test looks
  // at the list.
  std::vector<std::string> requests() {
    std::lock_guard lock(mu_);
    return requests_;
  }

 private:
  // Handles one connection at a time: read a request head, record it, send the fixed answer,
  // close. The request is not parsed, so the answer is the same for any path or method.
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short wait lets the loop look at stop_ again; a plain blocking accept would hang the
      // destructor's join when no client comes.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      // A head may arrive in several reads, so bytes are gathered until the blank line that ends
      // it. If the client closes early, the loop ends and the part received so far is recorded.
      while (head.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, n);
      }
      {
        std::lock_guard lock(mu_);
        // Recorded before the answer is written, so once a test has its page, the request is
        // already in the list.
        requests_.push_back(head);
      }
      size_t sent = 0;
      // write may take fewer bytes than offered, which matters for the gzip answer of about 100
      // kB; the loop continues from where the last call stopped.
      while (sent < answer_->size()) {
        ssize_t n = write(c, answer_->data() + sent, answer_->size() - sent);
        if (n <= 0) break;
        sent += n;
      }
      close(c);
    }
  }

  // nullopt means the server stays silent; an empty string would still start the thread, which
  // would then close connections without sending anything.
  std::optional<std::string> answer_;
  int fd_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it while the serving thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards requests_, the one member that changes on the serving thread and is read by the test.
  std::mutex mu_;
  std::vector<std::string> requests_;
};

// Builds a complete 200 answer. Each line in `headers` must bring its own "\r\n", and "" adds no
// line at all. The length is counted from the body as sent, so for a gzip body it is the
// compressed size.
std::string rawAnswer(const std::string& headers, const std::string& body) {
  return "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A gzip stream of stored (uncompressed) deflate blocks: valid gzip that a
// test can write without a compressor.
std::string gzipStored(const std::string& data) {
  // The lookup table for the CRC-32 that gzip requires in its trailer: entry i is the checksum
  // step for the byte value i, worked out bit by bit, so the loop over the data needs one lookup
  // per byte.
  uint32_t table[256];
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
  crc ^= 0xFFFFFFFFu;
  // Appends the low byte first, the order gzip uses for its trailer numbers, whatever the byte
  // order of the machine.
  auto le32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The length is passed because the header holds zero bytes; without it the string would end at
  // the first of them.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  size_t pos = 0;
  // Testing at the end makes empty data still produce one block marked as last, which a deflate
  // stream needs.
  do {
    // A stored block gives its length in 16 bits, so 65535 bytes is the most it can hold. The
    // 100013 bytes of DecodesGzip become two blocks, 65535 and 34478, and only the second is
    // marked last.
    size_t n = std::min<size_t>(data.size() - pos, 65535);
    bool last = pos + n == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    // The format repeats the length with its bits inverted, and a decoder rejects the block when
    // the two do not match.
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out.append(data, pos, n);
    pos += n;
  } while (pos < data.size());
  // The checksum comes first and the uncompressed size second; both cover the original data, not
  // the block headers.
  le32(out, crc);
  le32(out, static_cast<uint32_t>(data.size()));
  return out;
}

// One line of a recorded request head, "" when missing.
std::string headerOf(const std::string& head, const std::string& name) {
  // The key starts with a line break, so a name matches only at the start of a line and not inside
  // another header's name or value. Lower-casing keeps the length, so a position found in
  // lowerHead is also right in head, from which the value is taken with its case intact.
  std::string lowerHead = head, key = "\r\n" + name + ":";
  for (char& c : lowerHead) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = lowerHead.find(key);
  if (at == std::string::npos) return "";
  size_t start = head.find_first_not_of(' ', at + key.size());
  return head.substr(start, head.find("\r\n", start) - start);
}

TEST(PageClientTest, ReadsAPageWithTheTwoHeaders) {
  LocalServer server;
  httplib::Headers seen;
  server.svr.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.headers;
    res.set_content("<html>hello</html>", "text/html; charset=utf-8");
  });
  auto page = testClient().fetchPage(Context::background(), server.url("/"));
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->body, "<html>hello</html>");
  EXPECT_EQ(page->url, server.url("/"));
  EXPECT_EQ(page->status, 200);
  auto header = [&](const char* name) {
    auto it = seen.find(name);
    return it == seen.end() ? std::string("(none)") : it->second;
  };
  EXPECT_EQ(header("User-Agent"),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/130.0 Safari/537.36");
  EXPECT_EQ(header("Accept"), "text/html,application/xhtml+xml");
  // Only looks for gzip within the value, so the test does not depend on the exact form in which
  // curl writes the header.
  EXPECT_NE(header("Accept-Encoding").find("gzip"), std::string::npos);
  EXPECT_EQ(header("Referer"), "(none)");
  EXPECT_EQ(header("Cookie"), "(none)");
}

// /hop/N redirects to /hop/N-1 (relative Location), /hop/0 is the page. The
// first hop sets a cookie that must never come back.
struct RedirectSite {
  LocalServer server;
  std::mutex mu;
  std::vector<httplib::Request> requests;

  RedirectSite() {
    server.svr.Get(R"(/hop/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // Handlers run on the server's threads, so the list they share with the test needs the
        // lock.
        std::lock_guard lock(mu);
        requests.push_back(req);
      }
      int n = std::stoi(req.matches[1]);
      if (n == 0) {
        res.set_content("final page", "text/html");
        return;
      }
      res.status = 302;
      // A bare number replaces the last path segment: "3" seen from /hop/4 leads to /hop/3.
      res.set_header("Location", std::to_string(n - 1));
      res.set_header("Set-Cookie", "visit=1; Path=/");
      // A redirect carries a body too, so when the client stops following, the test can tell from
      // the page which hop it ended on.
      res.set_content("redirect " + std::to_string(n), "text/html");
    });
    // Relative references resolve against the current address: /deep/a/b -> ../../hop/2.
    server.svr.Get("/deep/a/b", [](const httplib::Request&, httplib::Response& res) {
      res.status = 301;
      res.set_header("Location", "../../hop/2");
    });
  }
};

// The client follows while fewer than kMaxRequestsPerFetch (5) requests have been made. From
// /hop/40 it asks for 40, 39, 38, 37 and 36, and the answer of 36 is the page although it is a
// 302.
TEST(PageClientTest, FollowsAtMostFourRedirects) {
  struct Case {
    std::string start;
    int status;
    std::string body, finalPath;
  } cases[] = {
      {"/hop/4", 200, "final page", "/hop/0"},  // four redirects: the fifth answer is the page
      {"/hop/5", 302, "redirect 1", "/hop/1"},  // the fifth answer is itself a redirect
      {"/hop/40", 302, "redirect 36", "/hop/36"},
      {"/hop/0", 200, "final page", "/hop/0"},
  };
  for (const auto& c : cases) {
    // A new site per case starts with an empty request list, which the count below relies on.
    RedirectSite site;
    auto page = testClient().fetchPage(Context::background(), site.server.url(c.start));
    ASSERT_TRUE(page) << c.start << ": " << page.error().text();
    EXPECT_EQ(page->status, c.status) << c.start;
    EXPECT_EQ(page->body, c.body) << c.start;
    EXPECT_EQ(page->url, site.server.url(c.finalPath)) << c.start;
    std::lock_guard lock(site.mu);
    // substr(5) drops "/hop/" and leaves the number N; reaching the page takes N + 1 requests
    // unless the limit of 5 comes first. "/hop/0" gives 1, "/hop/4" gives 5, and "/hop/40" gives
    // min(5, 41) = 5.
    EXPECT_EQ(site.requests.size(), std::min<size_t>(5, std::stoi(c.start.substr(5)) + 1));
    for (size_t i = 0; i < site.requests.size(); ++i) {
      const auto& req = site.requests[i];
      EXPECT_EQ(req.get_header_value("Accept"), "text/html,application/xhtml+xml");
      EXPECT_NE(req.get_header_value("User-Agent").find("Chrome/130.0"), std::string::npos);
      EXPECT_FALSE(req.has_header("Cookie")) << c.start << " request " << i;
      // A followed hop names the previous address.
      std::string wantReferer = i == 0 ? "" : site.server.url(site.requests[i - 1].path);
      // get_header_value returns "" for a missing header, so the first request is checked to carry
      // no Referer.
      EXPECT_EQ(req.get_header_value("Referer"), wantReferer) << c.start << " request " << i;
    }
  }
  // Four requests in all, /deep/a/b, /hop/2, /hop/1 and /hop/0, so the limit does not interfere
  // with the relative path being tested.
  RedirectSite site;
  auto page = testClient().fetchPage(Context::background(), site.server.url("/deep/a/b"));
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->url, site.server.url("/hop/0"));
}

// The pairs cover the fragment dropped and the query kept, credentials removed, http to https
// still naming the page, and https to http naming nothing.
TEST(PageClientTest, RefererRule) {
  auto u = [](const char* t) { return *parseURL(t); };
  EXPECT_EQ(redirectReferer(u("http://a.test/x?q#f"), u("http://b.test/")), "http://a.test/x?q");
  EXPECT_EQ(redirectReferer(u("https://u:p@a.test/x"), u("https://b.test/")), "https://a.test/x");
  EXPECT_EQ(redirectReferer(u("http://a.test/x"), u("https://a.test/x")), "http://a.test/x");
  EXPECT_EQ(redirectReferer(u("https://a.test/x"), u("http://a.test/x")), std::nullopt);
}

TEST(PageClientTest, StatusCodes) {
  LocalServer server;
  server.svr.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    // No body where HTTP allows none.
    if (res.status != 204 && res.status != 304) res.set_content("status page", "text/html");
  });
  // 400 is the lowest status that fails. The client stops at the end of the headers, so the body
  // sent with these answers is not read.
  for (int status : {404, 500, 400, 403, 503}) {
    auto page = testClient().fetchPage(Context::background(),
                                       server.url("/status/" + std::to_string(status)));
    ASSERT_FALSE(page) << status;
    EXPECT_NE(page.error().text().find("http status " + std::to_string(status)), std::string::npos)
        << page.error().text();
  }
  // 300 and 304 are not among the statuses the client treats as redirects, so they come back as
  // pages, as any status below 400 does here.
  for (int status : {200, 203, 204, 304, 300}) {
    auto page = testClient().fetchPage(Context::background(),
                                       server.url("/status/" + std::to_string(status)));
    ASSERT_TRUE(page) << status << ": " << page.error().text();
    EXPECT_EQ(page->status, status);
    if (status == 204 || status == 304) {
      EXPECT_EQ(page->body, "");
    }
  }
}

// A type passes when it contains "html" or "text", so application/xhtml+xml is accepted. An empty
// value is treated like a missing header.
TEST(PageClientTest, ContentTypes) {
  struct Case {
    std::string header;  // the Content-Type line, or "" for none at all
    bool ok;
  } cases[] = {
      {"Content-Type: text/html; charset=utf-8\r\n", true},
      {"Content-Type: application/xhtml+xml\r\n", true},
      {"Content-Type: text/plain\r\n", true},
      {"", true},
      {"Content-Type: \r\n", true},
      {"Content-Type: application/pdf\r\n", false},
      {"Content-Type: image/png\r\n", false},
      {"Content-Type: TEXT/HTML\r\n", false},  // the tests are case-sensitive
      {"Content-Type: application/json\r\n", false},
  };
  for (const auto& c : cases) {
    // RawServer sends the header line exactly as written, which the cases with an empty or absent
    // type depend on.
    RawServer server(rawAnswer(c.header, "<p>body</p>"));
    auto page = testClient().fetchPage(Context::background(), server.url("/"));
    EXPECT_EQ(page.has_value(), c.ok) << c.header;
    if (page) {
      EXPECT_EQ(page->body, "<p>body</p>");
    }
  }
}

TEST(PageClientTest, BodyIsCutAtTheLimit) {
  LocalServer server;
  server.svr.Get(R"(/size/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::string(std::stoul(req.matches[1]), 'a'), "text/html");
  });
  // Covers both sides of the cut: at exactly kMaxPageBytes the body fits and curl finishes
  // normally, while one byte more makes onBody stop the transfer, which perform must still count
  // as success.
  for (size_t size : {size_t{3'000'000}, kMaxPageBytes, kMaxPageBytes + 1, size_t{1000}}) {
    auto page =
        testClient().fetchPage(Context::background(), server.url("/size/" + std::to_string(size)));
    ASSERT_TRUE(page) << size << ": " << page.error().text();
    // The limit is written out as a number, so a change to kMaxPageBytes fails here. The body is
    // plain ASCII, so making it valid UTF-8 does not alter its length.
    EXPECT_EQ(page->body.size(), std::min(size, size_t{1'536'000})) << size;
  }
}

TEST(PageClientTest, DecodesGzip) {
  const std::string html = "<html>" + std::string(100'000, 'x') + "</html>";
  RawServer server(
      rawAnswer("Content-Type: text/html\r\nContent-Encoding: gzip\r\n", gzipStored(html)));
  auto page = testClient().fetchPage(Context::background(), server.url("/"));
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->body, html);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(headerOf(server.requests()[0], "Accept-Encoding").find("gzip"), std::string::npos);
}

TEST(PageClientTest, BodyIsMadeValidUtf8) {
  RawServer server(rawAnswer("Content-Type: text/html\r\n", "caf\xE9 <b>\xFF\xFEok</b>"));
  auto page = testClient().fetchPage(Context::background(), server.url("/"));
  ASSERT_TRUE(page) << page.error().text();
  // Each of the three invalid bytes becomes its own U+FFFD, also where two stand side by side, and
  // the text around them is kept.
  EXPECT_EQ(page->body, "caf\uFFFD <b>\uFFFD\uFFFDok</b>");
}

TEST(PageClientTest, ASilentServerEndsAtTheCallersDeadline) {
  RawServer silent(std::nullopt);
  auto start = std::chrono::steady_clock::now();
  auto page = testClient().fetchPage(Context::background().withTimeout(300ms), silent.url("/"));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(page);
  // The wording is the context's own error. curl's limit lies 500 ms behind the deadline, so a
  // curl timeout message here would mean that the transfer loop had missed it.
  EXPECT_NE(page.error().text().find("context deadline exceeded"), std::string::npos)
      << page.error().text();
  // The lower bound is a little under 300 ms to allow for timer rounding; the upper one leaves
  // room for a slow machine.
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1500ms);
}

TEST(PageClientTest, CancellingTheCallerEndsTheRequestAtOnce) {
  RawServer silent(std::nullopt);
  auto ctx = Context::background().withCancel();
  // The lambda holds a copy of the context, so the test also relies on a cancel through one copy
  // reaching the others, including the one fetchPage derives with its own time limit.
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(200ms);
    ctx.cancel();
  });
  auto start = std::chrono::steady_clock::now();
  auto page = testClient().fetchPage(ctx, silent.url("/"));
  auto took = std::chrono::steady_clock::now() - start;
  // Joined before any ASSERT: returning from the test with a joinable thread would terminate the
  // program.
  canceller.join();
  ASSERT_FALSE(page);
  EXPECT_NE(page.error().text().find("context canceled"), std::string::npos) << page.error().text();
  EXPECT_LT(took, 1000ms);
}

TEST(PageClientTest, ProxySettingsOfTheEnvironmentNeverApply) {
  LocalServer server;
  server.svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("direct", "text/html");
  });
  // A proxy that would refuse everything: port 9 on loopback has no listener.
  const char* vars[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                        "HTTPS_PROXY", "ALL_PROXY",  "all_proxy"};
  for (const char* v : vars) setenv(v, "http://127.0.0.1:9", 1);
  // Overrides an inherited no_proxy, which might exempt loopback and let the test pass without
  // proving anything.
  setenv("no_proxy", "", 1);
  auto page = testClient().fetchPage(Context::background(), server.url("/"));
  // Removed before the ASSERT, so a failure does not leave the dead proxy set for the tests that
  // follow in this process.
  for (const char* v : vars) unsetenv(v);
  unsetenv("no_proxy");
  ASSERT_TRUE(page) << page.error().text();
  EXPECT_EQ(page->body, "direct");
}

TEST(PageClientTest, OnlyHttpAndHttps) {
  LocalServer server;
  server.svr.Get(R"(/to/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", req.matches[1].str());
  });
  // The first four are refused as starting addresses. The last three arrive through a redirect, so
  // they show that the scheme is checked again for each hop and not only for the caller's URL.
  for (const std::string& url :
       {std::string("ftp://127.0.0.1/"), std::string("file:///etc/passwd"),
        std::string("gopher://127.0.0.1:70/"), std::string("not a url"),
        server.url("/to/file:///etc/passwd"), server.url("/to/ftp://127.0.0.1:21/x"),
        server.url("/to/dict://127.0.0.1:11211/")}) {
    auto page = testClient().fetchPage(Context::background(), url);
    EXPECT_FALSE(page) << url;
  }
}

// Six threads match the number of idle handles the pool keeps, so handles are taken and returned
// concurrently.
TEST(PageClientTest, SixWorkersShareOneClient) {
  LocalServer server;
  server.svr.Get(R"(/page/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("page " + req.matches[1].str(), "text/html");
  });
  std::atomic<int> good{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 6; ++w) {
    workers.emplace_back([&, w] {
      for (int i = 0; i < 20; ++i) {
        // The numbers of different workers cannot overlap, since i stays below 20: worker 2 asks
        // for 200 to 219. A body that reached the wrong thread would therefore carry the wrong
        // number.
        std::string n = std::to_string(w * 100 + i);
        auto page = testClient().fetchPage(Context::background(), server.url("/page/" + n));
        // Workers only count successes; the total, 6 * 20 = 120, is checked once on the test's
        // thread after the joins.
        if (page && page->body == "page " + n) ++good;
      }
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(good, 120);
}

// A name resolved by the test: curl cannot resolve "shop.test" by itself, so a
// page read proves the connection went to the address that was checked, while
// the request still names the URL's host.
TEST(PageClientTest, ConnectsToTheCheckedAddressUnderTheUrlsHostName) {
  LocalServer server;
  std::string host;
  server.svr.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
    host = req.get_header_value("Host");
    res.set_content("ok", "text/html");
  });
  PageClient client(allowOwnServer(), fixedResolver({{"shop.test", {"127.0.0.1"}}}));
  // The second spelling shows that upper-case letters do not break the lookup and that the Host
  // header keeps the URL's own spelling.
  for (const char* name : {"shop.test", "Shop.Test"}) {
    std::string url = "http://" + std::string(name) + ":" + std::to_string(server.port()) + "/";
    auto page = client.fetchPage(Context::background(), url);
    ASSERT_TRUE(page) << name << ": " << page.error().text();
    EXPECT_EQ(page->body, "ok");
    EXPECT_EQ(host, std::string(name) + ":" + std::to_string(server.port()));
  }
}

// An IPv6-only site: the checked IPv6 address is the one connected to.
TEST(PageClientTest, ConnectsToAnIpv6Address) {
  httplib::Server server;
  // One request per connection, so the second fetch below cannot reuse the first one's socket and
  // has to pass the address check in onOpenSocket itself.
  server.set_keep_alive_max_count(1);
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("over IPv6", "text/html");
  });
  ServingThread serving(server, "::1");
  if (!serving.listening()) GTEST_SKIP() << "no IPv6 loopback here";
  const int port = serving.port();
  const auto v6Loopback = *IpAddress::parse("::1");
  // The policy admits ::1 and nothing else, so a page can only have come over IPv6.
  PageClient client([v6Loopback](const IpAddress& a) { return a == v6Loopback; },
                    fixedResolver({{"v6.test", {"::1"}}}));
  // The two fetches take different routes in perform: a name needs a resolve entry with the
  // address in brackets, while a literal address gets no such entry.
  auto byName =
      client.fetchPage(Context::background(), "http://v6.test:" + std::to_string(port) + "/");
  auto byLiteral =
      client.fetchPage(Context::background(), "http://[::1]:" + std::to_string(port) + "/");
  ASSERT_TRUE(byName) << byName.error().text();
  EXPECT_EQ(byName->body, "over IPv6");
  ASSERT_TRUE(byLiteral) << byLiteral.error().text();
  EXPECT_EQ(byLiteral->url, "http://[::1]:" + std::to_string(port) + "/");
}

// Each fetch checks and pins the name anew: a changed answer is followed (and
// would be judged again), never an address remembered from an earlier fetch.
TEST(PageClientTest, EachFetchPinsTheAnswerItChecked) {
  LocalServer first("127.0.0.1");
  httplib::Server second;
  second.set_keep_alive_max_count(1);
  first.svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("first", "text/html");
  });
  second.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("second", "text/html");
  });
  // The second server must have the same port as the first, because the URL stays the same and
  // only the resolved address changes.
  ServingThread servingSecond(second, "127.0.0.2", first.port());
  if (!servingSecond.listening()) GTEST_SKIP() << "port taken on 127.0.0.2";

  // Shared through a pointer because the resolver is copied into the client; the copies must go on
  // counting together.
  auto calls = std::make_shared<std::atomic<int>>(0);
  Resolver changing = [calls](const Context&,
                              const std::string&) -> Result<std::vector<IpAddress>> {
    return std::vector{(*calls)++ % 2 == 0 ? IpAddress::v4(127, 0, 0, 1)
                                           : IpAddress::v4(127, 0, 0, 2)};
  };
  PageClient client(
      [](const IpAddress& a) {
        return a == IpAddress::v4(127, 0, 0, 1) || a == IpAddress::v4(127, 0, 0, 2);
      },
      changing);
  const std::string url = "http://shop.test:" + std::to_string(first.port()) + "/";
  std::vector<std::string> bodies;
  for (int i = 0; i < 4; ++i) {
    auto page = client.fetchPage(Context::background(), url);
    // A failed fetch puts its error text in the list, so the comparison below shows what went
    // wrong and in which round.
    bodies.push_back(page ? page->body : page.error().text());
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST(PageClientTest, TheProgramsClientRefusesLoopback) {
  LocalServer server;
  std::atomic<int> hits{0};
  server.svr.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("secret", "text/html");
  });
  // The same port is reached through a literal IPv4 address, a name, an IPv6 literal and the
  // unspecified address, none of which may get past the policy.
  for (const std::string& url :
       {server.url("/"), "http://localhost:" + std::to_string(server.port()) + "/",
        "http://[::1]:" + std::to_string(server.port()) + "/",
        "http://0.0.0.0:" + std::to_string(server.port()) + "/"}) {
    // Calls the free function, and so the program's own client; testClient would let the loopback
    // server through.
    auto page = fetchPage(Context::background(), url);
    ASSERT_FALSE(page) << url;
    // Compares only the end, since the error is wrapped with the URL and the dialed address on its
    // way up.
    EXPECT_TRUE(page.error().text().ends_with("blocked private address")) << page.error().text();
  }
  EXPECT_EQ(hits, 0);
}

TEST(PageClientTest, ANameWithOnePublicAndOnePrivateAddressIsRefused) {
  LocalServer server;
  std::atomic<int> hits{0};
  server.svr.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("secret", "text/html");
  });
  // Both orders are tried, so a guard that looked only at the first address, or only at the last,
  // would fail one of the two.
  PageClient production(guardedPolicy(),
                        fixedResolver({{"public-first.test", {"203.0.113.7", "127.0.0.1"}},
                                       {"private-first.test", {"127.0.0.1", "203.0.113.7"}}}));
  for (const char* name : {"public-first.test", "private-first.test"}) {
    auto page = production.fetchPage(
        Context::background(), "http://" + std::string(name) + ":" + std::to_string(server.port()));
    ASSERT_FALSE(page) << name;
    EXPECT_TRUE(page.error().text().ends_with("blocked private address")) << page.error().text();
  }
  EXPECT_EQ(hits, 0);
}

TEST(PageClientTest, ARedirectToAPrivateAddressIsRefused) {
  LocalServer allowed;             // 127.0.0.1: the test policy lets it through
  LocalServer other("127.0.0.2");  // loopback too, but refused
  std::atomic<int> otherHits{0};
  other.svr.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ++otherHits;
    res.set_content("secret", "text/html");
  });
  allowed.svr.Get(R"(/to/(.*))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", req.matches[1].str());
  });
  PageClient client(allowOwnServer(), fixedResolver({{"router.test", {"192.168.1.1"}},
                                                     {"intranet.test", {"10.1.2.3"}}}));
  for (const std::string& target :
       {other.url("/"), std::string("http://router.test/"), std::string("https://intranet.test/"),
        std::string("http://169.254.169.254/latest/meta-data/")}) {
    // The first request goes to the allowed server and succeeds, so the refusal has to come from
    // the address check made for the redirect's target.
    auto page = client.fetchPage(Context::background(), allowed.url("/to/" + target));
    ASSERT_FALSE(page) << target;
    // The suffix tells a refusal by the policy from a connection that merely failed, which the
    // unreachable targets would otherwise also produce.
    EXPECT_TRUE(page.error().text().ends_with("blocked private address")) << page.error().text();
  }
  EXPECT_EQ(otherHits, 0);
}

// Certificates are checked: a self-signed server fails. Needs the openssl tool
// to make the certificate.
TEST(PageClientTest, UntrustedCertificatesFail) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time from sharing a directory.
  fs::path dir = fs::temp_directory_path() / ("pemberlox-tls-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string cmd =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout " +
      (dir / "key.pem").string() + " -out " + (dir / "cert.pem").string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "openssl is not available";
  }
  httplib::SSLServer svr((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
  svr.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("tls page", "text/html");
  });
  std::optional<ServingThread> serving(std::in_place, svr);
  auto page = testClient().fetchPage(Context::background(),
                                     "https://127.0.0.1:" + std::to_string(serving->port()) + "/");
  // The server is ended and the key files are removed before the ASSERT, so a failing test leaves
  // nothing behind in the temporary directory.
  serving.reset();
  fs::remove_all(dir);
  ASSERT_FALSE(page);
  // Looks for the word in curl's message, so a refused connection or a timeout does not count as a
  // pass.
  EXPECT_NE(page.error().text().find("certificate"), std::string::npos) << page.error().text();
}

// The two time limits, shortened: a server that takes the connection but
// never starts TLS fails after the handshake limit, well before the overall
// one; one that never answers a plain request fails after the overall limit.
TEST(PageClientTest, HandshakeAndFetchHaveTheirOwnLimits) {
  RawServer silent(std::nullopt);
  // The limits are far enough apart that the elapsed time alone shows which of them ended the
  // fetch.
  PageClient client(allowOwnServer(), systemResolver(),
                    PageClientOptions{.fetchTimeout = 1500ms, .handshakeTimeout = 300ms});
  struct Case {
    const char* scheme;
    // For https the connection includes TLS, so the 300 ms limit applies and the fetch must end
    // between 250 and 1200 ms. For http the connection is complete once TCP is up, so only the
    // 1500 ms limit is left, checked as 1400 to 3000 ms.
    std::chrono::milliseconds atLeast, below;
  } cases[] = {{"https", 250ms, 1200ms}, {"http", 1400ms, 3000ms}};
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto page = client.fetchPage(Context::background(), std::string(c.scheme) + "://127.0.0.1:" +
                                                            std::to_string(silent.port()) + "/");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(page) << c.scheme;
    EXPECT_GE(took, c.atLeast) << c.scheme;
    EXPECT_LT(took, c.below) << c.scheme;
  }
}

}  // namespace
}  // namespace pemberlox
