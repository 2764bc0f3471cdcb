#include "api/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/api_server_testing.h"
#include "api/control.h"
#include "api/json_io.h"
#include "api/raw_http_testing.h"
#include "api/ui_files.h"

namespace pemberlox {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A record of the tests' own, read by the echo route below.
struct Probe {
  std::string name;
};

Status decodeJSON(const JsonValue& v, Probe& out) {
  return JsonFields(v, "Probe").str("name", out.name).status();
}

void writeJSONValue(JsonWriter& w, const Probe& p) {
  w.beginObject();
  w.stringField("name", p.name);
  w.endObject();
}

// POST /api/echo: reads a Probe and answers it back.
void handleEcho(App&, const httplib::Request& req, httplib::Response& res, const PathParams&) {
  Probe p;
  if (Status s = readJSON(req, p); !s) {
    writeErr(res, s.error());
    return;
  }
  writeJSON(res, p);
}

// GET /api/items/{id}: answers the path value.
void handleItem(App&, const httplib::Request&, httplib::Response& res, const PathParams& params) {
  res.status = 200;
  res.set_content("item " + params.at("id"), "text/plain");
}

const Route kTestRoutes[] = {
    {"GET", "/api/ping", false, handlePing},
    {"POST", "/api/echo", true, handleEcho},
    {"GET", "/api/items/{id}", true, handleItem},
};

std::string_view embedded(std::string_view name) {
  for (const EmbeddedFile& f : uiFiles()) {
    if (f.path == name) return f.data;
  }
  return {};
}

void expectGuardedHeaders(const httplib::Result& r, const std::string& what) {
  EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << what;
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store") << what;
}

TEST_F(ServerTest, HostGuard) {
  start();
  const std::string p = std::to_string(port());
  struct Case {
    std::string host;
    bool pass;
  } cases[] = {
      {"127.0.0.1:" + p, true},    {"localhost:" + p, true},
      {"localhost:1", true},  // only the host part counts
      {"example.com:" + p, false}, {"LOCALHOST:" + p, false},
      {"Localhost:" + p, false},   {"127.0.0.1", false},
      {"localhost", false},        {"127.0.0.1.example.com:" + p, false},
      {"[::1]:" + p, false},       {"", false},
  };
  for (const Case& c : cases) {
    for (const char* path : {"/api/ping", "/", "/icon.svg"}) {
      const std::string what = c.host + " " + path;
      auto r = client().Get(path, {{"Host", c.host}});
      ASSERT_TRUE(r) << what;
      if (c.pass) {
        EXPECT_EQ(r->status, 200) << what;
        expectGuardedHeaders(r, what);
      } else {
        EXPECT_EQ(r->status, 403) << what;
        EXPECT_EQ(r->body, "forbidden\n") << what;
        EXPECT_FALSE(r->has_header("Cache-Control")) << what;
      }
    }
  }
  // The host guard also comes before the token guard.
  auto r = client().Post("/api/quit", {{"Host", "example.com:80"}, {"X-Token", token()}}, "",
                         "text/plain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_FALSE(app_->quit.waitFor(milliseconds(400)));
}

TEST_F(ServerTest, RequestWithoutHostIsForbidden) {
  start();
  const std::string answer = rawExchange(port(), "GET /api/ping HTTP/1.0\r\n\r\n");
  EXPECT_THAT(answer, ::testing::StartsWith("HTTP/1.1 403"));
  EXPECT_THAT(answer, ::testing::EndsWith("\r\n\r\nforbidden\n"));
}

TEST_F(ServerTest, TokenGuard) {
  start();
  std::string changed = token();
  changed[7] = changed[7] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::optional<std::string> token;
  } cases[] = {
      {"missing", std::nullopt},          {"empty", ""},
      {"one character changed", changed}, {"longer", token() + "0"},
      {"shorter", token().substr(1)},     {"upper case", "0123456789ABCDEF0123456789ABCDEF"},
  };
  for (const Case& c : cases) {
    httplib::Headers h;
    if (c.token) h.emplace("X-Token", *c.token);
    auto r = client().Post("/api/quit", h, "", "text/plain");
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, 403) << c.what;
    EXPECT_EQ(r->body, "forbidden\n") << c.what;
    expectGuardedHeaders(r, c.what);
  }
  EXPECT_FALSE(app_->quit.waitFor(milliseconds(400)));
}

TEST_F(ServerTest, PingNeedsNoToken) {
  start();
  auto r = client().Get("/api/ping");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "pemberlox");
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  expectGuardedHeaders(r, "ping");

  auto head = client().Head("/api/ping");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
}

TEST_F(ServerTest, UnroutedRequestsGoToTheFileServer) {
  start();
  struct Case {
    const char* method;
    const char* path;
  } cases[] = {
      {"POST", "/api/leads"},   // a path whose method does not fit: 404, not 405
      {"GET", "/api/x"},        // no such API route
      {"POST", "/api/ping"},    // ping is GET only
      {"GET", "/api/quit"},     // quit is POST only
      {"DELETE", "/api/quit"},  //
      {"GET", "/api/ping/"},    // a trailing slash is another path
      {"GET", "/nope.js"},      // no such file
      {"PUT", "/"},             // files are served whatever the method: index.html exists
  };
  for (const Case& c : cases) {
    httplib::Request req;
    req.method = c.method;
    req.path = c.path;
    // Without a token: the file server needs none.
    auto r = client().send(req);
    const std::string what = std::string(c.method) + " " + c.path;
    ASSERT_TRUE(r) << what;
    if (std::string_view(c.path) == "/") {
      EXPECT_EQ(r->status, 200) << what;
      continue;
    }
    EXPECT_EQ(r->status, 404) << what;
    EXPECT_EQ(r->body, "404 page not found\n") << what;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << what;
    expectGuardedHeaders(r, what);
  }
  EXPECT_FALSE(app_->quit.raised());
}

TEST_F(ServerTest, InterfaceFiles) {
  start();
  auto index = client().Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(index->body, embedded("index.html"));
  EXPECT_FALSE(index->body.empty());
  EXPECT_FALSE(index->has_header("Last-Modified"));
  expectGuardedHeaders(index, "/");

  auto icon = client().Post("/icon.svg", "", "text/plain");  // any method
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/svg+xml");
  EXPECT_EQ(icon->body, embedded("icon.svg"));
  expectGuardedHeaders(icon, "/icon.svg");

  auto head = client().Head("/");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->body, "");
}

// Answers go over loopback uncompressed: compressing every JSON and interface
// answer a browser asks for (as a browser's Accept-Encoding invites) would
// cost minutes for a large lead list.
TEST_F(ServerTest, AnswersAreNeverCompressed) {
  start();
  auto c = client();
  c.set_decompress(false);
  const httplib::Headers h = {{"Accept-Encoding", "br, gzip, deflate"}, {"X-Token", token()}};
  for (const char* path : {"/", "/app.css", "/api/leads"}) {
    auto r = c.Get(path, h);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_FALSE(r->has_header("Content-Encoding")) << path;
  }
  auto index = c.Get("/", h);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->body, embedded("index.html"));
}

TEST_F(ServerTest, IndexFileMovesToRoot) {
  start();
  for (auto [target, location] :
       {std::pair{"/index.html", "/"}, {"/index.html?t=abc", "/?t=abc"}}) {
    auto r = client().Get(target);
    ASSERT_TRUE(r) << target;
    EXPECT_EQ(r->status, 301) << target;
    EXPECT_EQ(r->get_header_value("Location"), location) << target;
    expectGuardedHeaders(r, target);
  }
}

TEST_F(ServerTest, ByteRanges) {
  start();
  const std::string_view icon = embedded("icon.svg");
  ASSERT_GT(icon.size(), 20u);
  const std::string total = std::to_string(icon.size());
  struct Case {
    std::string range;
    size_t from, len;
  } cases[] = {
      {"bytes=2-9", 2, 8},
      {"bytes=10-", 10, icon.size() - 10},
      {"bytes=-5", icon.size() - 5, 5},
  };
  for (const Case& c : cases) {
    auto r = client().Get("/icon.svg", {{"Range", c.range}, {"Accept-Encoding", "identity"}});
    ASSERT_TRUE(r) << c.range;
    EXPECT_EQ(r->status, 206) << c.range;
    EXPECT_EQ(r->body, icon.substr(c.from, c.len)) << c.range;
    EXPECT_EQ(
        r->get_header_value("Content-Range"),
        "bytes " + std::to_string(c.from) + "-" + std::to_string(c.from + c.len - 1) + "/" + total)
        << c.range;
    expectGuardedHeaders(r, c.range);
  }
}

TEST_F(ServerTest, QuitAnswersAtOnceAndRaisesTheSignalOnceLater) {
  start();
  const auto t0 = steady_clock::now();
  auto first = client().Post("/api/quit", withToken(token()), "", "text/plain");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "{\"ok\":true}\n");
  EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");
  expectGuardedHeaders(first, "quit");

  auto second = client().Post("/api/quit", withToken(token()), "", "text/plain");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 200);
  EXPECT_EQ(second->body, "{\"ok\":true}\n");

  ASSERT_TRUE(app_->quit.waitFor(milliseconds(5000)));
  EXPECT_GE(steady_clock::now() - t0, kQuitDelay);
  // Raised already, by the first quit; a third changes nothing either.
  EXPECT_FALSE(app_->quit.raise());
  auto third = client().Post("/api/quit", withToken(token()), "", "text/plain");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->body, "{\"ok\":true}\n");
}

TEST_F(ServerTest, ReadJSONThroughTheServer) {
  start(kTestRoutes);
  auto c = client();
  const httplib::Headers h = withToken(token());

  auto ok =
      c.Post("/api/echo", h, R"({"name":"Ann","unknown":[1,2]} trailing)", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "{\"name\":\"Ann\"}\n");

  auto open = c.Post("/api/echo", h, "{", "application/json");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->status, 400);
  EXPECT_EQ(open->body, "{\"error\":\"unexpected end of JSON input\"}\n");

  // A body announced larger than the limit is refused unread, and the
  // connection ends after the answer.
  std::string big = R"({"name":")" + std::string(kMaxBodyBytes, 'x') + R"("})";
  auto tooLarge = c.Post("/api/echo", h, big, "application/json");
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  EXPECT_EQ(tooLarge->body, "{\"error\":\"That request is too large.\"}\n");
  EXPECT_EQ(tooLarge->get_header_value("Content-Type"), "application/json");

  // A chunked body has no length to refuse: a value that completes only after
  // the limit is cut off there. The rest of the body is still read, so the
  // connection carries on with the next request.
  size_t sent = 0;
  const httplib::ContentProviderWithoutLength chunks = [&big, &sent](size_t,
                                                                     httplib::DataSink& sink) {
    const size_t n = std::min<size_t>(64 * 1024, big.size() - sent);
    sink.write(big.data() + sent, n);
    sent += n;
    if (sent == big.size()) sink.done();
    return true;
  };
  auto cut = c.Post("/api/echo", h, chunks, "application/json");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->status, 400);
  EXPECT_EQ(cut->body, "{\"error\":\"unexpected end of JSON input\"}\n");
  auto after = c.Post("/api/echo", h, R"({"name":"Bo"})", "application/json");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "{\"name\":\"Bo\"}\n");

  // The token guard still comes before the handler.
  auto noToken = c.Post("/api/echo", R"({"name":"Ann"})", "application/json");
  ASSERT_TRUE(noToken);
  EXPECT_EQ(noToken->status, 403);
}

// Counts the answers in a raw exchange.
int answers(const std::string& raw) {
  int n = 0;
  for (size_t at = raw.find("HTTP/1.1 "); at != std::string::npos;
       at = raw.find("HTTP/1.1 ", at + 1)) {
    ++n;
  }
  return n;
}

TEST_F(ServerTest, RequestBodiesKeepTheConnectionInStep) {
  start(kTestRoutes);
  const std::string head = "Host: " + host() + "\r\nX-Token: " + token() + "\r\n";
  const std::string ping = "GET /api/ping HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n";

  // Neither a length nor chunks: no body, answered at once rather than after
  // waiting for more bytes.
  std::string r =
      rawExchange(port(), "POST /api/echo HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n");
  EXPECT_THAT(r, ::testing::StartsWith("HTTP/1.1 400"));
  EXPECT_THAT(r, ::testing::EndsWith("{\"error\":\"unexpected end of JSON input\"}\n"));

  // A chunked body is read to its end; the next request follows on the same connection.
  r = rawExchange(
      port(), "POST /api/echo HTTP/1.1\r\n" + head +
                  "Transfer-Encoding: chunked\r\n\r\nd\r\n{\"name\":\"ch\"}\r\n0\r\n\r\n" + ping);
  EXPECT_EQ(answers(r), 2) << r;
  EXPECT_THAT(r, ::testing::HasSubstr("{\"name\":\"ch\"}\n"));
  EXPECT_THAT(r, ::testing::EndsWith("pemberlox"));

  // A body on a GET is not read: the connection ends after the answer instead
  // of taking the body for the next request.
  r = rawExchange(port(),
                  "GET /api/ping HTTP/1.1\r\n" + head + "Content-Length: 5\r\n\r\nhello" + ping);
  EXPECT_EQ(answers(r), 1) << r;
  EXPECT_THAT(r, ::testing::EndsWith("pemberlox"));
}

TEST_F(ServerTest, PathValuesAndHead) {
  start(kTestRoutes);
  const httplib::Headers h = withToken(token());
  auto r = client().Get("/api/items/abc123", h);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "item abc123");

  auto head = client().Head("/api/items/abc123", h);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);

  for (const char* path : {"/api/items/", "/api/items/a/b", "/api/items"}) {
    auto miss = client().Get(path, h);
    ASSERT_TRUE(miss) << path;
    EXPECT_EQ(miss->status, 404) << path;
  }
}

TEST_F(ServerTest, StalledClientsDoNotBlockOthers) {
  start();
  // More stalled connections than any small fixed pool of workers would have.
  std::vector<int> stalled;
  const std::string half = "GET /api/ping HTTP/1.1\r\nHost: " + host() + "\r\nX-Fo";
  for (int i = 0; i < 24; ++i) {
    int fd = connectTo(port());
    ASSERT_GE(fd, 0);
    ::send(fd, half.data(), half.size(), MSG_NOSIGNAL);
    stalled.push_back(fd);
  }
  auto c = client();
  c.set_connection_timeout(2, 0);
  c.set_read_timeout(3, 0);
  auto r = c.Get("/api/ping");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->body, "pemberlox");

  // Closing cuts the stalled connections instead of waiting out their time limit.
  EXPECT_LT(stop(), milliseconds(3000));
  for (int fd : stalled) ::close(fd);
}

TEST_F(ServerTest, CloseEndsIdleKeptAliveConnections) {
  start();
  httplib::Client c = client();
  c.set_keep_alive(true);
  auto r = c.Get("/api/ping");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "pemberlox");
  EXPECT_LT(stop(), milliseconds(3000));
}

TEST(ServerListenTest, PortInUseIsRefusedWithTheSystemsText) {
  auto first = Server::listen(0);
  ASSERT_TRUE(first) << first.error().text();
  auto second = Server::listen((*first)->port());
  ASSERT_FALSE(second);
  EXPECT_THAT(second.error().text(),
              ::testing::HasSubstr("127.0.0.1:" + std::to_string((*first)->port())));
  EXPECT_THAT(second.error().text(), ::testing::HasSubstr("ddress already in use"));
}

TEST_F(ServerTest, CloseBeforeServeMakesServeReturnAtOnce) {
  auto server = Server::listen(0);
  ASSERT_TRUE(server);
  (*server)->close();
  (*server)->close();  // twice is harmless
  EXPECT_TRUE((*server)->serve(*app_));
}

}  // namespace
}  // namespace pemberlox
