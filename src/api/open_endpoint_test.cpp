// POST /api/open through the real server with the desktop replaced by a
// recorder: what is opened, what is refused, and how a failure is told.
#include "api/open_endpoint.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

#include "api/api_server_testing.h"

namespace pemberlox {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kDownloads = "/home/u/Downloads";

// Stands in for the desktop and notes each call as a line of text. The server calls it from
// connection threads while the test reads and sets it from its own, so the mutex guards both the
// list and the failure. A call is noted before the failure is returned, so failed attempts are
// listed too.
class RecordingShell : public Shell {
 public:
  // The trailing slash matters: "downloads" must open the folder exactly as given here, while a
  // file's folder has to match it although that path is cleaned and has no slash at the end.
  std::string downloadsDir() override { return std::string(kDownloads) + "/"; }
  Status shellOpen(const std::string& target) override {
    std::lock_guard lock(mu_);
    calls_.push_back("open " + target);
    if (failure_) return fail(*failure_);
    return {};
  }
  Status openPath(const std::string& folder, const std::string& file) override {
    std::lock_guard lock(mu_);
    calls_.push_back("folder " + folder + (file.empty() ? "" : " select " + file));
    if (failure_) return fail(*failure_);
    return {};
  }
  // Empties the list as it returns it, so each case in a loop sees only its own calls.
  std::vector<std::string> calls() {
    std::lock_guard lock(mu_);
    return std::exchange(calls_, {});
  }
  // The failure stays set for all later calls.
  void failWith(std::string text) {
    std::lock_guard lock(mu_);
    failure_ = std::move(text);
  }

 private:
  std::mutex mu_;
  std::vector<std::string> calls_;
  std::optional<std::string> failure_;
};

class OpenEndpointTest : public ApiServerTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ApiServerTest::SetUp());
    // Set before start(), so that no connection thread can meet another shell.
    app_->shell = &shell_;
    start();
  }
  httplib::Result open(const std::string& body) {
    return tokenClient().Post("/api/open", body, kJSON);
  }
  RecordingShell shell_;
};

// The answers are spelled out instead of built from the header's constants, so a change to a
// message the page shows fails here.
constexpr const char* kOK = "{\"ok\":true}\n";
constexpr const char* kBadLink = "{\"error\":\"That link can't be opened.\"}\n";
constexpr const char* kBadLocation = "{\"error\":\"Can't open that location.\"}\n";

TEST_F(OpenEndpointTest, LinksOpenOnlyForWebMailAndPhoneOrABareHost) {
  const struct {
    const char* body;
    const char* opened;  // "" when refused
  } cases[] = {
      {R"({"url":"https://aloha.example/contact?x=1"})", "https://aloha.example/contact?x=1"},
      {R"({"url":"  http://a.example  "})", "http://a.example"},
      {R"({"url":"MAILTO:Info@Aloha.Example"})", "MAILTO:Info@Aloha.Example"},
      {R"({"url":"Tel:+1 808 555 0100"})", "Tel:+1 808 555 0100"},
      {R"({"url":"aloha.example/about"})", "https://aloha.example/about"},
      {R"({"url":"\u00a0www.aloha.example\n"})", "https://www.aloha.example"},
      {R"({"url":"ftp://files.example/x"})", ""},
      {R"j({"url":"javascript:alert(1)"})j", ""},
      {R"j({"url":"JavaScript:alert('a.b')"})j", ""},
      {R"({"url":"C:\\Users\\u\\evil.exe"})", ""},
      {R"({"url":"file:///etc/passwd"})", ""},
      {R"({"url":"two words.example"})", ""},
      {R"({"url":"a.example\\b"})", ""},
      {R"({"url":"a.example/\"b"})", ""},
      {R"({"url":"localhost"})", ""},
      {R"({"url":"   "})", ""},
      {R"({})", ""},
      {R"({"url":"a.example:8080/x"})", ""},
  };
  for (const auto& c : cases) {
    auto r = open(c.body);
    ASSERT_TRUE(r);
    if (*c.opened) {
      EXPECT_EQ(r->status, 200) << c.body;
      EXPECT_EQ(r->body, kOK) << c.body;
      EXPECT_THAT(shell_.calls(), ElementsAre(std::string("open ") + c.opened)) << c.body;
    } else {
      EXPECT_EQ(r->status, 400) << c.body;
      EXPECT_EQ(r->body, kBadLink) << c.body;
      // A refusal must come before the desktop is asked, not just be answered as one.
      EXPECT_THAT(shell_.calls(), IsEmpty()) << c.body;
    }
  }
}

TEST_F(OpenEndpointTest, FoldersAreTheDataAndDownloadsFoldersAndFilesDirectlyInDownloads) {
  // Taken from the app, because the data folder is not a fixed path as kDownloads is.
  const std::string data = app_->dataDir;
  // Paths are judged after cleaning: "/home/u//Downloads/./x/../leads.csv" becomes a file directly
  // in Downloads and is shown, while "/home/u/Downloads/../.ssh/id_rsa" leaves the folder and is
  // refused. The word "downloads" opens the folder, but its full path does not, as only files may
  // be named by path. Letter case counts in the words and in the paths.
  const struct {
    std::string body;
    std::string call;  // "" when refused
  } cases[] = {
      {R"({"folder":"data","url":"https://ignored.example"})", "folder " + data},
      {R"({"folder":"downloads"})", std::string("folder ") + kDownloads + "/"},
      {R"({"folder":"/home/u/Downloads/leads.csv"})",
       "folder /home/u/Downloads select /home/u/Downloads/leads.csv"},
      {R"({"folder":"/home/u//Downloads/./x/../leads.csv"})",
       "folder /home/u/Downloads select /home/u/Downloads/leads.csv"},
      {R"({"folder":"/home/u/Downloads/sub/leads.csv"})", ""},
      {R"({"folder":"/home/u/Downloads/../.ssh/id_rsa"})", ""},
      {R"({"folder":"/home/u/Downloads"})", ""},
      {R"({"folder":"/home/u/Downloads/"})", ""},
      {R"({"folder":"/home/u/Downloads/."})", ""},
      {R"({"folder":"Downloads/leads.csv"})", ""},
      {R"({"folder":"/home/u/downloads/leads.csv"})", ""},
      {R"({"folder":"Data"})", ""},
      {R"({"folder":"C:\\Users\\u\\Downloads\\leads.csv"})", ""},
  };
  for (const auto& c : cases) {
    auto r = open(c.body);
    ASSERT_TRUE(r);
    if (!c.call.empty()) {
      EXPECT_EQ(r->status, 200) << c.body;
      EXPECT_THAT(shell_.calls(), ElementsAre(c.call)) << c.body;
    } else {
      EXPECT_EQ(r->status, 400) << c.body;
      EXPECT_EQ(r->body, kBadLocation) << c.body;
      EXPECT_THAT(shell_.calls(), IsEmpty()) << c.body;
    }
  }
}

TEST_F(OpenEndpointTest, FailuresOfTheDesktopAndBadBodiesAreTold) {
  shell_.failWith("no program is set to open https links");
  auto r = open(R"({"url":"https://a.example"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body, "{\"error\":\"Couldn't open it: no program is set to open https links\"}\n");
  // The same failure is still set, so this covers the folder road as the first request covered the
  // link road.
  r = open(R"({"folder":"downloads"})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);

  // The shell would still fail here, so 400 instead of 500 shows that a bad body is refused before
  // the desktop is tried.
  for (const char* body : {"{", R"({"url":5})", R"([1])"}) {
    r = open(body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << body;
    EXPECT_THAT(r->body, ::testing::StartsWith("{\"error\":\"")) << body;
  }
}

}  // namespace
}  // namespace pemberlox
