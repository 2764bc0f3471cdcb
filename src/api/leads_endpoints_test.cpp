// The lead and search endpoints through a real server on 127.0.0.1:0 with the
// program's own route table, over a store in a temporary folder.
#include "api/leads_endpoints.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "api/api_server_testing.h"
#include "api/raw_http_testing.h"
#include "base/json_reader.h"
#include "store/records_json.h"
#include "store/store_testing.h"

namespace pemberlox {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Runs each test against its own started server. The helpers work on both sides of it: add() puts
// leads straight into the store, and patch() goes through HTTP with the token.
class LeadsEndpointsTest : public ApiServerTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function; without this check
    // start() would run on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(ApiServerTest::SetUp());
    start();
  }

  // Adds a lead with the given id and found time directly to the store.
  void add(std::string id, const char* foundAt, std::string phone) {
    Lead l;
    l.id = std::move(id);
    // The name carries the id, so a test can look for the id in an answer or a file to tell
    // whether a lead is there and where.
    l.name = "Shop " + l.id;
    l.phone = std::move(phone);
    // `foundAt` must be a time that parse accepts, since the result is dereferenced at once.
    l.foundAt = *Timestamp::parse(foundAt);
    StoreTesting t(*store_);
    ASSERT_TRUE(t.add(l));
  }
  // The id is put into the path as given, so a caller can pass an escaped one such as "aaaa%20".
  httplib::Result patch(const std::string& id, const std::string& body) {
    return tokenClient().Patch("/api/leads/" + id, body, kJSON);
  }
};

TEST_F(LeadsEndpointsTest, ListsAreArraysEvenWhenEmpty) {
  auto c = tokenClient();
  for (const char* path : {"/api/leads", "/api/searches"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << path;
    // The lead list is streamed in chunks and the search list is not, but the client removes the
    // framing, so both bodies compare alike.
    EXPECT_EQ(r->body, "[]\n") << path;
    EXPECT_EQ(r->get_header_value("Content-Type"), kJSON);
  }
}

TEST_F(LeadsEndpointsTest, LeadsNewestFirstWithEmptyListsShown) {
  // The older lead is added first, so an answer in order of insertion would fail.
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  add("bbbb", "2024-02-01T00:00:00Z", "808-555-0002");
  auto r = tokenClient().Get("/api/leads");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_THAT(r->body, StartsWith(R"([{"id":"bbbb","name":"Shop bbbb",)"));
  EXPECT_THAT(r->body, HasSubstr(R"("emails":[],"socials":{})"));
  EXPECT_LT(r->body.find("bbbb"), r->body.find("aaaa"));
}

// Reads one answer of a kept-alive connection: its head, and its body up to
// the last chunk (the JSON itself never holds a CR). Empty after 5 s.
std::string readChunkedAnswer(int fd) {
  std::string got;
  char buf[1 << 16];
  pollfd p{fd, POLLIN, 0};
  // The connection stays open after an answer, so its end is known by the last chunk and not by a
  // close. This works because the next request is sent only after this answer is read, so nothing
  // can follow the marker. The 5 s are allowed for each wait: when one runs out, what has arrived
  // so far is returned, while a close or an error gives "".
  while (!got.ends_with("\r\n0\r\n\r\n") && ::poll(&p, 1, 5000) > 0) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return "";
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST_F(LeadsEndpointsTest, ALongListComesWholeAndTheConnectionStaysUsable) {
  // About 1.5 MB of answer: more than one piece of the streamed answer.
  constexpr int kLeads = 3'000;
  {
    StoreTesting t(*store_);
    for (int i = 0; i < kLeads; ++i) {
      Lead l;
      l.name = "Shop " + std::to_string(i) + std::string(300, 'x');
      l.phone = "808-555-" + std::to_string(10'000 + i);
      // 7919 and 3000 share no factor, so the 3,000 leads get 3,000 different times in mixed
      // order: offsets 0, 1919, 838 for i = 0, 1, 2. The expected order is therefore unambiguous
      // and is not the order of insertion.
      l.foundAt = Timestamp::fromUnix(1'700'000'000 + (i * 7919) % kLeads, 0, 0);
      ASSERT_TRUE(t.add(l));
    }
  }
  // The list as Leads() gives it, newest first, written whole.
  std::string expected;
  JsonWriter w(expected, /*indent=*/false);
  w.beginArray();
  for (const Lead& l : store_->Leads()) writeJSONValue(w, l);
  w.endArray();
  expected += "\n";

  // Two requests on one connection, as a browser sends them: each answer is
  // whole chunks ending with the last one, and the second is answered too.
  const int fd = connectTo(server_->port());
  ASSERT_GE(fd, 0);
  // No Connection header is sent: in HTTP/1.1 that asks for the connection to be kept, which the
  // second round depends on.
  const std::string request =
      "GET /api/leads HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
      "\r\nX-Token: " + kToken + "\r\n\r\n";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // With MSG_NOSIGNAL a connection closed after the first answer makes send fail and the
    // assertion report it, instead of SIGPIPE ending the test program.
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    const std::string answer = readChunkedAnswer(fd);
    const size_t headEnd = answer.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos) << answer.substr(0, 200);
    const std::string head = answer.substr(0, headEnd);
    EXPECT_THAT(head, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(head, HasSubstr("Transfer-Encoding: chunked\r\n"));
    // A chunked answer must not state a length as well, as the two would be rival ways to find its
    // end.
    EXPECT_THAT(head, Not(HasSubstr("Content-Length")));
    EXPECT_THAT(head, Not(HasSubstr("Connection: close")));
    const std::optional<std::string> body = unchunk(std::string_view(answer).substr(headEnd + 4));
    ASSERT_TRUE(body);
    // Guards the test itself: if leads became smaller, the list might fit in one piece and no
    // longer test the joins.
    EXPECT_GT(body->size(), size_t{1} << 20);
    EXPECT_TRUE(*body == expected) << body->substr(0, 200);
  }
  ::close(fd);
}

TEST_F(LeadsEndpointsTest, SearchesLeaveOutPendingLeads) {
  {
    StoreTesting t(*store_);
    SearchRecord rec;
    rec.query = "Plumbers in Austin";
    rec.key = "google:plumbers in austin";
    rec.source = "google";
    // Two pending leads are present, so the check below can't pass merely because there was
    // nothing to leave out.
    rec.pending.resize(2);
    t.data().searches[rec.key] = rec;
  }
  auto r = tokenClient().Get("/api/searches");
  ASSERT_TRUE(r);
  EXPECT_THAT(r->body,
              StartsWith(R"([{"query":"Plumbers in Austin","key":"google:plumbers in austin")"));
  EXPECT_THAT(r->body, testing::Not(HasSubstr("pending")));
}

TEST_F(LeadsEndpointsTest, PatchAnswersTheChangedLead) {
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  // One body covers four rules: a valid status is set, markup is stored as text and escaped in the
  // answer, null changes nothing, and an unknown key is ignored.
  auto r = patch("aaaa", R"({"status":"Trial","notes":"<b>x</b>","contactName":null,"extra":1})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_THAT(r->body, StartsWith(R"({"id":"aaaa",)"));
  EXPECT_THAT(r->body, HasSubstr(R"("status":"Trial","notes":"\u003cb\u003ex\u003c/b\u003e")"));
  EXPECT_THAT(r->body, testing::Not(HasSubstr("contactSource")));  // null left it alone
  // Read from the store as well, so an answer that only echoed the patch would not pass.
  EXPECT_EQ(store_->GetLead("aaaa")->status, "Trial");
}

TEST_F(LeadsEndpointsTest, BadPatchesAreRefusedAndChangeNothing) {
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  const Lead before = *store_->GetLead("aaaa");
  // Several bodies hold a good "notes" beside a bad "status", so a patch applied field by field
  // would leave a trace. "trial" is refused because the case of a status counts. "aaaa%20" stands
  // for "aaaa" and a blank, which must not be trimmed into a match. An unknown lead gives 400
  // here, although deleting one gives 404.
  struct Case {
    std::string id, body, error;
  } cases[] = {
      {"aaaa", "{", "unexpected end of JSON input"},
      {"aaaa", R"({"notes":"x","status":)", "unexpected end of JSON input"},
      {"aaaa", "", "unexpected end of JSON input"},
      {"aaaa", "not json", ""},  // the parser's own text
      {"aaaa", R"({"notes":"x","status":3})", "cannot read number into field LeadPatch.status"},
      {"aaaa", R"(["status"])", ""},
      {"aaaa", R"({"status":"trial","notes":"x"})", "unknown status"},
      {"bbbb", R"({"notes":"x"})", "lead not found"},
      {"aaaa%20", R"({"notes":"x"})", "lead not found"},
      {"%2e%2e", R"({"notes":"x"})", "lead not found"},
      {"a'a;--", R"({"notes":"x"})", "lead not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.body);
    auto r = patch(c.id, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_THAT(r->body, StartsWith(R"({"error":")"));
    // An empty `error` means that only the status and the shape of the answer are checked.
    if (!c.error.empty()) {
      EXPECT_THAT(r->body, HasSubstr(c.error));
    }
  }
  const Lead after = *store_->GetLead("aaaa");
  EXPECT_EQ(after.notes, before.notes);
  EXPECT_EQ(after.status, before.status);
  EXPECT_EQ(after.updatedAt, before.updatedAt);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "leads.json"));  // never saved
}

TEST_F(LeadsEndpointsTest, DeleteAnswersOkThenNotFound) {
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  auto c = tokenClient();
  auto r = c.Delete("/api/leads/aaaa");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"ok\":true}\n");
  r = c.Delete("/api/leads/aaaa");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "{\"error\":\"lead not found\"}\n");
  EXPECT_EQ(c.Get("/api/leads")->body, "[]\n");
}

TEST_F(LeadsEndpointsTest, FailedSaveIsAServerErrorAndTheChangeIsWrittenLater) {
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  add("bbbb", "2024-01-01T00:00:00Z", "808-555-0002");
  // From here until heal() saves fail, so both requests below change memory but not the disk.
  files_.failWritesAfter(10);
  // The save's own words, without the folder (the log has the full paths).
  const std::string failed = "{\"error\":\"write leads.json.tmp: no space left on device\"}\n";
  auto r = patch("aaaa", R"({"notes":"kept"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, failed);
  r = tokenClient().Delete("/api/leads/bbbb");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, failed);
  EXPECT_THAT(r->body, Not(HasSubstr(dir_.path())));
  // Both changes already hold in memory although both requests were answered with 500.
  EXPECT_EQ(store_->GetLead("aaaa")->notes, "kept");
  EXPECT_FALSE(store_->GetLead("bbbb"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "leads.json.tmp"));

  // The next save that works writes both changes.
  files_.heal();
  // This patch touches only the status, so finding the notes and missing "bbbb" in the file shows
  // that a save writes the whole state and not just the latest change.
  r = patch("aaaa", R"({"status":"Contacted"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  const std::string file = readBytes(dir_ / "leads.json").value_or("");
  // The blank after the colon is right: the file is written with spacing, the answers without.
  EXPECT_THAT(file, HasSubstr("\"notes\": \"kept\""));
  EXPECT_THAT(file, Not(HasSubstr("bbbb")));
}

TEST_F(LeadsEndpointsTest, EveryLeadRouteWantsTheToken) {
  add("aaaa", "2024-01-01T00:00:00Z", "808-555-0001");
  // A plain client instead of tokenClient(), so that the wrong token is the one sent.
  httplib::Client c("127.0.0.1", server_->port());
  c.set_default_headers({{"X-Token", "0123456789abcdef0123456789abcdeX"}});
  EXPECT_EQ(c.Get("/api/leads")->status, 403);
  EXPECT_EQ(c.Get("/api/searches")->status, 403);
  EXPECT_EQ(c.Patch("/api/leads/aaaa", R"({"notes":"x"})", kJSON)->status, 403);
  EXPECT_EQ(c.Delete("/api/leads/aaaa")->status, 403);
  // This also shows that the refused DELETE left the lead in place.
  EXPECT_EQ(store_->GetLead("aaaa")->notes, "");
}

}  // namespace
}  // namespace pemberlox
