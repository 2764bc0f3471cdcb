// The real binary, started headless on a port the system chooses, with a data
// folder of its own: what users and a second copy see of its start and end.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/local_server_testing.h"
#include "running_program.h"

namespace pemberlox::testing {
namespace {

namespace fs = std::filesystem;

// The whole data file a first run writes when nothing was changed.
const char* const kFreshDocument = R"({
  "version": 1,
  "leads": null,
  "blocked": null,
  "searches": {},
  "settings": {
    "serpApiKey": "",
    "defaultSource": "google",
    "defaultCount": 20,
    "emailSubject": "Quick question for {business}",
    "emailBody": "Hi {first_name},\n\nI came across {business} while looking at {category} businesses in {city}, and wanted to reach out.\n\n[One or two sentences about what you offer and how it helps a business like theirs.]\n\nWould you be open to a quick 15-minute call this week?\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]",
    "templates": [
      {
        "id": "first-contact",
        "name": "First contact",
        "subject": "Quick question for {business}",
        "body": "Hi {first_name},\n\nI came across {business} while looking at {category} businesses in {city}, and wanted to reach out.\n\n[One or two sentences about what you offer and how it helps a business like theirs.]\n\nWould you be open to a quick 15-minute call this week?\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]"
      },
      {
        "id": "follow-up",
        "name": "Follow-up",
        "subject": "Following up, {business}",
        "body": "Hi {first_name},\n\nI wanted to follow up on my note from last week. I know things get busy at {business}.\n\n[One sentence on the main way you help businesses like theirs.]\n\nWould a quick 15-minute call this week or next work for you? If now isn't a good time, just let me know and I won't keep reaching out.\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]"
      },
      {
        "id": "offer-demo",
        "name": "Offer a demo",
        "subject": "A quick demo for {business}?",
        "body": "Hi {first_name},\n\nI work with {category} businesses in {city}, and I'd love to show you how [what you offer] could work for {business}.\n\nWould you be open to a short demo? It takes about 15 minutes, and I can work around your schedule.\n\nThanks,\n[Your name]\n[Your business]\n[Phone]  |  [Website]"
      }
    ]
  }
})";

class Startup : public ::testing::Test {
 protected:
  TempDir home;
  std::string data() const { return home / "data"; }
  std::unique_ptr<RunningProgram> start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-no-window", "-port", "0", "-data", data()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<RunningProgram>(args, home.path());
  }
  static httplib::Headers token(const RunningProgram& p) { return {{"X-Token", p.token()}}; }
};

TEST_F(Startup, HeadlessRunServesPingAndQuitsOnceWritingTheFreshDocument) {
  auto p = start();
  std::string address = p->waitForAddress();
  ASSERT_FALSE(address.empty()) << p->stderrText();
  EXPECT_NE(p->port(), 47818);

  auto c = p->client();
  auto ping = c.Get("/api/ping");
  ASSERT_TRUE(ping);
  EXPECT_EQ(ping->status, 200);
  EXPECT_EQ(ping->body, "pemberlox");

  // Nothing is written before the end.
  EXPECT_FALSE(fs::exists(data() + "/leads.json"));

  auto q1 = c.Post("/api/quit", token(*p), "", "application/json");
  auto q2 = c.Post("/api/quit", token(*p), "", "application/json");
  ASSERT_TRUE(q1);
  ASSERT_TRUE(q2);
  EXPECT_EQ(q1->body, "{\"ok\":true}\n");
  EXPECT_EQ(q2->body, "{\"ok\":true}\n");
  ASSERT_EQ(p->waitForExit(), 0);

  EXPECT_EQ(readFile(data() + "/leads.json"), kFreshDocument);
  EXPECT_FALSE(fs::exists(data() + "/leads.json.tmp"));
  // Standard output holds the address line and nothing else.
  EXPECT_EQ(p->stdoutText(), address + "\n");

  // The log holds the start line, without the token.
  std::string log = readFile(data() + "/pemberlox.log");
  EXPECT_NE(log.find("Pemberlox 1.0.0 running at http://127.0.0.1:" + std::to_string(p->port()) +
                     " (data: " + data() + ")"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(p->token()), std::string::npos);
}

// A save that fails at the end loses the run's changes: the program says so
// in its log and on standard error, and ends with status 1, both when the
// interface quits and on SIGTERM.
TEST_F(Startup, AFailedFinalSaveIsReportedAndEndsWithStatusOne) {
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTERM" : "quit endpoint");
    fs::remove_all(data());
    auto p = start();
    ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
    // A folder where the temporary file must go fails the write even for root.
    fs::create_directories(data() + "/leads.json.tmp");
    if (bySignal) {
      p->signal(SIGTERM);
    } else {
      auto c = p->client();
      ASSERT_TRUE(c.Post("/api/quit", token(*p), "", "application/json"));
    }
    ASSERT_EQ(p->waitForExit(), 1);
    const std::string log = readFile(data() + "/pemberlox.log");
    const std::string reason = "couldn't save " + data() + "/leads.json: open " + data() +
                               "/leads.json.tmp: is a directory";
    EXPECT_THAT(log, ::testing::HasSubstr(reason));
    EXPECT_THAT(log, ::testing::HasSubstr("Pemberlox couldn't save your lead list on quitting"));
    EXPECT_THAT(p->stderrText(), ::testing::HasSubstr(reason));
    EXPECT_FALSE(fs::exists(data() + "/leads.json"));
  }
}

TEST_F(Startup, GuardsAndInterfaceFiles) {
  auto p = start();
  ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
  auto c = p->client();
  const std::string port = std::to_string(p->port());

  for (const std::string& host :
       std::vector<std::string>{"example.com:" + port, "LOCALHOST:" + port, "127.0.0.1"}) {
    SCOPED_TRACE(host);
    auto r = c.Get("/api/ping", {{"Host", host}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(r->body, "forbidden\n");
  }
  auto viaLocalhost = c.Get("/api/ping", {{"Host", "localhost:" + port}});
  ASSERT_TRUE(viaLocalhost);
  EXPECT_EQ(viaLocalhost->body, "pemberlox");

  std::string wrong = p->token();
  wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
  for (const auto& headers : {httplib::Headers{}, httplib::Headers{{"X-Token", ""}},
                              httplib::Headers{{"X-Token", wrong}}}) {
    auto r = c.Post("/api/quit", headers, "", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(r->body, "forbidden\n");
  }

  auto index = c.Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(index->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(index->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_NE(index->body.find("<title>Pemberlox</title>"), std::string::npos);

  auto icon = c.Get("/icon.svg");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->status, 200);
  EXPECT_EQ(icon->get_header_value("Content-Type"), "image/svg+xml");

  auto moved = c.Get("/index.html");
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 301);
  EXPECT_EQ(moved->get_header_value("Location"), "/");

  // An API path with a method it does not offer is a missing file, checked for no token.
  auto unknown = c.Post("/api/leads", "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "404 page not found\n");

  // The process was never told to quit by the refused requests.
  EXPECT_FALSE(p->waitForExit(std::chrono::seconds(0)));
  p->signal(SIGTERM);
  EXPECT_EQ(p->waitForExit(), 0);
}

TEST_F(Startup, InterruptSavesAndEndsNormally) {
  auto p = start();
  ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
  p->signal(SIGINT);
  ASSERT_EQ(p->waitForExit(), 0);
  EXPECT_EQ(readFile(data() + "/leads.json"), kFreshDocument);
}

TEST_F(Startup, SecondCopyOnTheSamePortHandsOver) {
  // The first copy takes a free port; the second is asked to use the same one.
  auto first = start();
  ASSERT_FALSE(first->waitForAddress().empty()) << first->stderrText();
  TempDir otherHome;
  RunningProgram second(
      {"-no-window", "-port", std::to_string(first->port()), "-data", otherHome / "data"},
      otherHome.path());
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_EQ(second.stdoutText(), "");
  EXPECT_NE(second.stderrText().find("Pemberlox is already open."), std::string::npos);
  // The hand-over saves nothing of its own.
  EXPECT_FALSE(fs::exists(otherHome / "data/leads.json"));
  first->signal(SIGTERM);
  EXPECT_EQ(first->waitForExit(), 0);
}

TEST_F(Startup, PortHeldByAnotherServerFallsBackToAFreePort) {
  // Something that is not Pemberlox answers the probe with more than "pemberlox".
  httplib::Server other;
  other.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("pemberlox 2", "text/plain");
  });
  ServingThread serving(other);
  const int taken = serving.port();

  auto p = start({"-port", std::to_string(taken)});
  ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
  EXPECT_NE(p->port(), taken);
  p->signal(SIGTERM);
  EXPECT_EQ(p->waitForExit(), 0);
}

TEST_F(Startup, BadCommandLineAndHelp) {
  RunningProgram bad({"-colour"}, home.path());
  EXPECT_EQ(bad.waitForExit(), 2);
  EXPECT_NE(bad.stderrText().find("flag provided but not defined: -colour"), std::string::npos);
  EXPECT_NE(bad.stderrText().find("local port (default 47818)"), std::string::npos);

  RunningProgram help({"--help"}, home.path());
  EXPECT_EQ(help.waitForExit(), 0);
  EXPECT_NE(help.stdoutText().find("serve only (for testing)"), std::string::npos);
}

TEST_F(Startup, UnparseableLeadFileStopsTheStartAndIsKept) {
  struct Case {
    std::string bytes, reason;
  } cases[] = {
      {"{\"version\": 1, \"leads\": [", "unexpected end of JSON input"},
      // A second document after the first would be lost at the next save.
      {"{\"version\": 1, \"leads\": []}\n{\"version\": 1, \"leads\": [{\"id\": \"a\"}]}\n",
       "The document root must not be followed by other values. (at offset 28)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    fs::remove_all(data());
    writeFile(data() + "/leads.json", c.bytes);
    auto p = start();
    EXPECT_EQ(p->waitForExit(), 1);
    EXPECT_NE(p->stderrText().find("Pemberlox couldn't open your lead list.\n\n"
                                   "leads.json could not be read; a copy was saved next to it"
                                   "\n\nFolder: " +
                                   data()),
              std::string::npos)
        << p->stderrText();
    // The log, and standard error with it, say what the parser found wrong.
    const std::string logged = "couldn't open the lead list: " + c.reason +
                               ": leads.json could not be read; a copy was saved next to it";
    EXPECT_NE(readFile(data() + "/pemberlox.log").find(logged), std::string::npos);
    EXPECT_NE(p->stderrText().find(logged), std::string::npos) << p->stderrText();
    EXPECT_EQ(readFile(data() + "/leads.json"), c.bytes);
    int broken = 0;
    for (auto& e : fs::directory_iterator(data())) {
      if (e.path().filename().string().starts_with("leads.json.broken-")) {
        ++broken;
        EXPECT_EQ(readFile(e.path().string()), c.bytes);
      }
    }
    EXPECT_EQ(broken, 1);
  }
}

// A leads.json that is not a regular file is refused like an unreadable one,
// at once: a link to a device that never ends would fill the memory, and a
// pipe would hold the start until something writes to it.
TEST_F(Startup, LeadFileThatIsNotARegularFileStopsTheStartAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a link to /dev/zero", [](const std::string& f) { fs::create_symlink("/dev/zero", f); }},
      {"a pipe", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data());
    fs::create_directories(data());
    const std::string file = data() + "/leads.json";
    c.make(file);
    auto p = start();
    ASSERT_EQ(p->waitForExit(std::chrono::seconds(10)), 1) << p->stderrText();
    const std::string reason = "open " + file + ": not a regular file";
    EXPECT_THAT(p->stderrText(),
                ::testing::HasSubstr("Pemberlox couldn't open your lead list.\n\n" + reason +
                                     "\n\nFolder: " + data()));
    EXPECT_THAT(readFile(data() + "/pemberlox.log"),
                ::testing::HasSubstr("couldn't open the lead list: " + reason));
    EXPECT_EQ(p->stdoutText(), "");
    // Nothing was written next to it: no backup, no copy.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(data())) names.push_back(e.path().filename());
    EXPECT_THAT(names, ::testing::UnorderedElementsAre("leads.json", "pemberlox.log"));
  }
}

TEST_F(Startup, OldLeadFileIsCopiedOnce) {
  const std::string old = home / "config/Tovashine/leads.json";
  writeFile(old, R"({"version": 1, "leads": [], "searches": {}})");
  // The default data folder is the sibling of the old one.
  auto p = std::make_unique<RunningProgram>(std::vector<std::string>{"-no-window", "-port", "0"},
                                            home.path());
  ASSERT_FALSE(p->waitForAddress().empty()) << p->stderrText();
  const std::string dir = home / "config/Pemberlox";
  EXPECT_EQ(readFile(dir + "/leads.json"), readFile(old));
  EXPECT_NE(readFile(dir + "/pemberlox.log").find("copied leads from " + old), std::string::npos);
  p->signal(SIGTERM);
  ASSERT_EQ(p->waitForExit(), 0);

  // With a lead file in place, the old folder is not read again.
  writeFile(old, "not json");
  auto again = std::make_unique<RunningProgram>(
      std::vector<std::string>{"-no-window", "-port", "0"}, home.path());
  ASSERT_FALSE(again->waitForAddress().empty()) << again->stderrText();
  EXPECT_EQ(readFile(dir + "/pemberlox.log").find("copied leads"), std::string::npos);
  again->signal(SIGTERM);
  EXPECT_EQ(again->waitForExit(), 0);
}

}  // namespace
}  // namespace pemberlox::testing
