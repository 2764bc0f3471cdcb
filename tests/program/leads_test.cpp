// The lead list through the real binary: changing and deleting leads as the
// interface does, and what the data file holds afterwards, across a restart.
#include <signal.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_reader.h"
#include "running_program.h"

namespace pemberlox::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kJSON = "application/json";

// Three leads; "same1" and "same2" were found at the same moment.
const char* const kSeed = R"({
  "version": 1,
  "leads": [
    {"id": "old0000000000000", "name": "Old Roofing", "phone": "(808) 555-0100",
     "foundAt": "2024-01-01T00:00:00Z", "status": "New", "updatedAt": "2024-01-01T00:00:00Z"},
    {"id": "same100000000000", "name": "Joe's Plumbing, LLC", "phone": "+1 512-555-0147",
     "website": "https://www.JoesPlumbing.com/", "address": "123 Main St, Austin, TX 78701",
     "placeId": "ChIJjoe", "emails": ["info@joesplumbing.com"],
     "foundAt": "2024-03-01T12:00:00Z", "status": "New", "updatedAt": "2024-03-01T12:00:00Z",
     "contactName": "Joe Smith", "contactTitle": "Owner",
     "contactSource": "https://joesplumbing.com/about", "contactConfidence": "high"},
    {"id": "same200000000000", "name": "Kona Cleaning", "phone": "808-555-0200",
     "foundAt": "2024-03-01T12:00:00Z", "status": "Replied", "updatedAt": "2024-03-01T12:00:00Z"}
  ],
  "blocked": null,
  "searches": {}
})";

class Leads : public ::testing::Test {
 protected:
  TempDir home;
  std::string data() const { return home / "data"; }
  std::string file() const { return data() + "/leads.json"; }

  void SetUp() override {
    fs::create_directories(data());
    writeFile(file(), kSeed);
  }
  std::unique_ptr<RunningProgram> start() {
    auto p = std::make_unique<RunningProgram>(
        std::vector<std::string>{"-no-window", "-port", "0", "-data", data()}, home.path());
    EXPECT_FALSE(p->waitForAddress().empty()) << p->stderrText();
    return p;
  }
  static httplib::Client client(const RunningProgram& p) {
    httplib::Client c = p.client();
    c.set_default_headers({{"X-Token", p.token()}});
    return c;
  }
  static void stop(RunningProgram& p) {
    p.signal(SIGTERM);
    ASSERT_EQ(p.waitForExit(), 0);
  }

  // GET /api/leads, parsed.
  static std::vector<std::string> leadIDs(httplib::Client& c) {
    auto r = c.Get("/api/leads");
    EXPECT_TRUE(r && r->status == 200);
    JsonDocument doc;
    EXPECT_TRUE(parseJSON(r->body, doc));
    std::vector<std::string> ids;
    for (const auto& l : doc.GetArray()) ids.emplace_back(l["id"].GetString());
    return ids;
  }
  // One field of the lead `id` as GET /api/leads shows it ("" when left out).
  static std::string field(httplib::Client& c, const std::string& id, const char* key) {
    auto r = c.Get("/api/leads");
    JsonDocument doc;
    EXPECT_TRUE(r && parseJSON(r->body, doc));
    for (const auto& l : doc.GetArray()) {
      if (l["id"].GetString() != id) continue;
      if (!l.HasMember(key)) return "";
      return l[key].IsString() ? l[key].GetString() : "<not text>";
    }
    ADD_FAILURE() << "no lead " << id;
    return "";
  }
};

TEST_F(Leads, ListIsNewestFirstAndTiesKeepTheirOrder) {
  auto p = start();
  auto c = client(*p);
  EXPECT_THAT(leadIDs(c), ElementsAre("same100000000000", "same200000000000", "old0000000000000"));
  auto r = c.Get("/api/leads");
  // A lead stored without lists still shows them empty.
  EXPECT_THAT(
      r->body,
      HasSubstr(
          R"("name":"Old Roofing","category":"","address":"","phone":"(808) 555-0100","website":"","emails":[],"socials":{})"));
  stop(*p);
}

TEST_F(Leads, PatchRules) {
  auto p = start();
  auto c = client(*p);
  const std::string joe = "/api/leads/same100000000000";

  // A status spelled in lower case is refused, and the notes beside it are not applied.
  auto r = c.Patch(joe, R"({"status":"contacted","notes":"call back"})", kJSON);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "{\"error\":\"unknown status\"}\n");
  EXPECT_EQ(field(c, "same100000000000", "status"), "New");
  EXPECT_EQ(field(c, "same100000000000", "notes"), "");
  EXPECT_FALSE(fs::exists(file() + ".tmp"));
  EXPECT_EQ(readFile(file()), kSeed);  // nothing saved

  // A name with blanks around it is the user's own contact.
  r = c.Patch(joe, R"({"contactName":"  Maria Lopez \t"})", kJSON);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_THAT(
      r->body,
      HasSubstr(
          R"("contactName":"Maria Lopez","contactTitle":"Owner","contactSource":"manual","contactConfidence":"high"})"));

  // An empty name takes the title and the confidence with it.
  r = c.Patch(joe, R"({"contactName":""})", kJSON);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_THAT(r->body, HasSubstr(R"("enriched":false,"contactSource":"manual"})"));

  // An empty patch only refreshes updatedAt, and is saved at once.
  const std::string before = field(c, "same200000000000", "updatedAt");
  r = c.Patch("/api/leads/same200000000000", "{}", kJSON);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  const std::string after = field(c, "same200000000000", "updatedAt");
  EXPECT_NE(after, before);
  EXPECT_EQ(field(c, "same200000000000", "status"), "Replied");
  EXPECT_THAT(readFile(file()), HasSubstr("\"updatedAt\": \"" + after + "\""));

  // Bodies that do not decode.
  for (const char* body : {"{", R"({"status":5})", R"({"notes":"cut)"}) {
    r = c.Patch(joe, body, kJSON);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << body;
  }
  r = c.Patch("/api/leads/no-such-lead", "{}", kJSON);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "{\"error\":\"lead not found\"}\n");
  stop(*p);
}

TEST_F(Leads, DeletedLeadStaysBlockedAcrossARestart) {
  const char* const joesKeys =
      R"("blocked": [
    "pid:ChIJjoe",
    "tel:5125550147",
    "web:joesplumbing.com",
    "na:joesplumbing|123mainst",
    "nc:joesplumbing|austin"
  ],)";
  {
    auto p = start();
    auto c = client(*p);
    auto r = c.Delete("/api/leads/same100000000000");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"ok\":true}\n");
    // Saved at once, not only at the end.
    EXPECT_THAT(readFile(file()), HasSubstr(joesKeys));
    r = c.Delete("/api/leads/same100000000000");
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "{\"error\":\"lead not found\"}\n");
    stop(*p);
  }
  auto p = start();
  auto c = client(*p);
  EXPECT_THAT(leadIDs(c), ElementsAre("same200000000000", "old0000000000000"));
  ASSERT_TRUE(c.Delete("/api/leads/old0000000000000"));
  stop(*p);
  const std::string text = readFile(file());
  EXPECT_THAT(text, HasSubstr(R"("blocked": [
    "pid:ChIJjoe",
    "tel:5125550147",
    "web:joesplumbing.com",
    "na:joesplumbing|123mainst",
    "nc:joesplumbing|austin",
    "tel:8085550100"
  ],)"))
      << text;
}

}  // namespace
}  // namespace pemberlox::testing
