// The program's own window, seen from outside on a display of the test's own:
// what it shows, its size rules, its end through the quit endpoint, the
// hand-over from a second start, and the browser road taken when no window
// can be made.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "running_program.h"
#include "screenshot.h"
#include "test_display.h"

namespace pemberlox::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starting WebKit on a busy machine is slow; these limits only bound a hang.
constexpr auto kWindowLimit = 90s;
constexpr auto kExitLimit = std::chrono::seconds(20);

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

struct Address {
  int port = 0;
  std::string token;
  std::string text;
};

// The interface's address found in `text`, if any.
Address findAddress(const std::string& text) {
  static const std::regex kAddress(R"(http://127\.0\.0\.1:(\d+)/\?t=([0-9a-f]{32}))");
  std::smatch m;
  Address a;
  if (std::regex_search(text, m, kAddress)) a = {std::stoi(m[1]), m[2], m[0]};
  return a;
}

int postQuit(const Address& a) {
  httplib::Client c("127.0.0.1", a.port);
  c.set_read_timeout(10);
  auto res = c.Post("/api/quit", {{"X-Token", a.token}}, "", "application/json");
  return res ? res->status : 0;
}

// The processes started, directly or not, by `root` whose name begins with
// `name` (the kernel keeps 15 characters of it).
std::vector<pid_t> descendantsNamed(pid_t root, const std::string& name) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> comm;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::string file = e.path().filename();
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(file);
    std::string stat = readFile(e.path() / "stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t ppid;
    rest >> state >> ppid;
    parent[pid] = ppid;
    comm[pid] = readFile(e.path() / "comm");
  }
  std::vector<pid_t> found;
  for (const auto& [pid, name_] : comm) {
    if (!name_.starts_with(name)) continue;
    for (pid_t p = parent[pid]; p > 1; p = parent[p])
      if (p == root) {
        found.push_back(pid);
        break;
      }
  }
  return found;
}

struct Size {
  int width = 0, height = 0;
};

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    display = TestDisplay::start(why);
    if (!display) GTEST_SKIP() << "no test display: " << why;
  }

  std::vector<std::string> env(std::vector<std::string> extra = {}) const {
    std::vector<std::string> e = display->env();
    e.push_back("PEMBERLOX_WINDOW_EVENTS=" + events());
    e.emplace_back("LSAN_OPTIONS=suppressions=" PEMBERLOX_SOURCE_DIR "/tests/window/lsan.supp");
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }
  std::string events() const { return home / "window-events.txt"; }
  std::string data() const { return home / "data"; }

  std::unique_ptr<RunningProgram> startWindowed(std::vector<std::string> args = {},
                                                std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> all = {"-port", "0", "-data", data()};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<RunningProgram>(all, home.path(), env(std::move(extraEnv)));
  }

  // The address the window shows once the interface is drawn in it.
  Address waitDrawn() {
    Address a;
    eventually(
        [&] {
          a = findAddress(readFile(events()));
          return a.port != 0;
        },
        kWindowLimit);
    return a;
  }

  // Top-level windows titled exactly "Pemberlox" (the window or a message box).
  std::vector<std::string> pemberloxWindows() const {
    std::vector<std::string> ids;
    std::istringstream in(display->run("xdotool search --name '^Pemberlox$'"));
    for (std::string id; std::getline(in, id);)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }
  std::string onlyWindow() {
    std::vector<std::string> ids;
    eventually(
        [&] {
          ids = pemberloxWindows();
          return !ids.empty();
        },
        kWindowLimit);
    return ids.size() == 1 ? ids[0] : "";
  }

  Size size(const std::string& id) const {
    std::smatch m;
    std::string g = display->run("xdotool getwindowgeometry " + id);
    static const std::regex kGeometry(R"(Geometry: (\d+)x(\d+))");
    if (!std::regex_search(g, m, kGeometry)) return {};
    return {std::stoi(m[1]), std::stoi(m[2])};
  }
  bool minimised(const std::string& id) const {
    return display->run("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
           std::string::npos;
  }
  bool viewable(const std::string& id) const {
    return display->run("xwininfo -id " + id).find("IsViewable") != std::string::npos;
  }
  bool active(const std::string& id) const {
    std::string a = display->run("xdotool getactivewindow");
    return !a.empty() && std::stoul(a) == std::stoul(id);
  }

  // Presses OK in the message box `id` the way a user does.
  void pressOk(const std::string& id) const {
    display->run("xdotool windowactivate --sync " + id);
    display->run("xdotool key --clearmodifiers Return");
  }

  TempDir home;
  std::unique_ptr<TestDisplay> display;
};

TEST_F(WindowTest, ShowsTheInterfaceKeepsItsMinimumSizeAndEndsThroughQuit) {
  auto p = startWindowed();
  Address a = waitDrawn();
  ASSERT_NE(a.port, 0) << p->stderrText();
  std::string id = onlyWindow();
  ASSERT_FALSE(id.empty());

  EXPECT_EQ(size(id).width, 1320);
  EXPECT_EQ(size(id).height, 860);
  EXPECT_NE(display->run("xprop -id " + id + " WM_CLASS")
                .find("\"com.pemberlox.Pemberlox\", \"com.pemberlox.Pemberlox\""),
            std::string::npos);
  EXPECT_NE(
      display->run("xwininfo -size -id " + id).find("Program supplied minimum size: 1000 by 660"),
      std::string::npos);

  // Kept for a person to look at: build/artifacts/window.png. WebKit may
  // paint the page a moment after the window says it has drawn (on a busy
  // machine, once its scripts have arrived), so the picture is taken again
  // until it shows the interface or kPaintWait has passed.
  constexpr auto kPaintWait = 10s;
  size_t colours = 0;
  for (auto end = std::chrono::steady_clock::now() + kPaintWait;;) {
    colours = saveWindowPicture(display->name(), std::stoul(id),
                                std::string(PEMBERLOX_BUILD_DIR) + "/artifacts/window.png");
    if (colours > 20u || std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_GT(colours, 20u) << "the window looks blank";

  // Shrinking below the minimum is refused; growing is not.
  display->run("xdotool windowsize " + id + " 800 500");
  std::this_thread::sleep_for(500ms);
  EXPECT_GE(size(id).width, 1000);
  EXPECT_GE(size(id).height, 660);
  display->run("xdotool windowsize " + id + " 1400 900");
  EXPECT_TRUE(eventually([&] { return size(id).width == 1400 && size(id).height == 900; }, 5s));

  EXPECT_EQ(postQuit(a), 200);
  EXPECT_EQ(p->waitForExit(kExitLimit), 0) << p->stderrText();
  EXPECT_TRUE(fs::exists(data() + "/leads.json"));
  EXPECT_TRUE(fs::is_directory(data() + "/WebKit"));
  EXPECT_TRUE(pemberloxWindows().empty());
}

TEST_F(WindowTest, ClosingTheWindowEndsTheProgramWithTheDataSaved) {
  auto p = startWindowed();
  ASSERT_NE(waitDrawn().port, 0) << p->stderrText();
  std::string id = onlyWindow();
  ASSERT_FALSE(id.empty());
  display->run("xdotool windowclose " + id);  // as the title bar's close button
  EXPECT_EQ(p->waitForExit(kExitLimit), 0) << p->stderrText();
  EXPECT_TRUE(fs::exists(data() + "/leads.json"));
}

// A data file with one lead and a template without blanks: the lead's
// drawer then shows its notes field without scrolling in a 1320x860 window.
constexpr const char* kOneLead = R"({"version": 1, "leads": [{
  "id": "00000000000000a1", "name": "Bare Shop", "category": "", "address": "", "phone": "",
  "website": "", "emails": [], "socials": {}, "rating": 0, "reviews": 0, "mapsUrl": "",
  "source": "import", "query": "", "foundAt": "2025-03-02T10:00:00Z", "status": "New",
  "notes": "", "updatedAt": "2025-03-02T10:00:00Z", "enriched": true}],
  "blocked": null, "searches": {},
  "settings": {"serpApiKey": "", "defaultSource": "google", "defaultCount": 20,
    "templates": [{"id": "plain", "name": "Plain", "subject": "Hello {business}", "body": "Hi {first_name}"}]}})";

TEST_F(WindowTest, NotesTypedJustBeforeTheWindowClosesAreSaved) {
  writeFile(data() + "/leads.json", kOneLead);
  auto p = startWindowed();
  ASSERT_NE(waitDrawn().port, 0) << p->stderrText();
  std::string id = onlyWindow();
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(size(id).width, 1320);
  auto click = [&](int x, int y) {
    display->run("xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
                 std::to_string(y) + " click 1");
  };
  // Generous pauses: the page asks the program for its data, the list is
  // drawn, the drawer slides in; a busy machine is slow at each.
  std::this_thread::sleep_for(2s);
  click(88, 141);  // "Lead list" in the sidebar
  std::this_thread::sleep_for(1500ms);
  click(380, 327);  // the lead's row
  std::this_thread::sleep_for(1s);
  click(1080, 815);  // the notes field at the drawer's foot
  std::this_thread::sleep_for(200ms);
  // Kept for a person to look at: build/artifacts/window-drawer.png.
  saveWindowPicture(display->name(), std::stoul(id),
                    std::string(PEMBERLOX_BUILD_DIR) + "/artifacts/window-drawer.png");
  display->run("xdotool type --delay 20 'Called Tom, back Friday'");
  std::this_thread::sleep_for(100ms);  // well within the notes' 500 ms pause
  // Closed through the window manager (Alt+F4), which asks the window to
  // close as its title bar's button does: the page is flushed first.
  display->run("xdotool key --clearmodifiers alt+F4");
  EXPECT_EQ(p->waitForExit(kExitLimit), 0) << p->stderrText();
  EXPECT_NE(readFile(data() + "/leads.json").find(R"("notes": "Called Tom, back Friday")"),
            std::string::npos)
      << readFile(data() + "/leads.json");
}

// When the X server drops the program (the session ended, or a tool such as
// xkill took the window away), the program still saves and ends normally, as
// when its window is closed.
TEST_F(WindowTest, LosingTheDisplayStillSavesAndEndsNormally) {
  writeFile(data() + "/leads.json", kOneLead);
  auto p = startWindowed();
  ASSERT_NE(waitDrawn().port, 0) << p->stderrText();
  std::string id = onlyWindow();
  ASSERT_FALSE(id.empty());
  // Opening leaves the file as it is: only a save writes it again.
  ASSERT_EQ(readFile(data() + "/leads.json"), kOneLead);
  display->run("xdotool windowkill " + id);  // closes the program's connection
  EXPECT_EQ(p->waitForExit(kExitLimit), 0) << p->stderrText();
  const std::string saved = readFile(data() + "/leads.json");
  EXPECT_NE(saved, kOneLead) << "not saved on the way out";
  EXPECT_NE(saved.find(R"("name": "Bare Shop")"), std::string::npos) << saved;
  EXPECT_NE(readFile(data() + "/pemberlox.log").find("lost its display"), std::string::npos);
}

TEST_F(WindowTest, ReloadsTheInterfaceWhenItsWebProcessDies) {
  auto p = startWindowed();
  ASSERT_NE(waitDrawn().port, 0) << p->stderrText();
  std::vector<pid_t> web = descendantsNamed(p->pid(), "WebKitWebProces");
  ASSERT_FALSE(web.empty());
  for (pid_t w : web) kill(w, SIGKILL);
  auto drawnCount = [&] {
    std::string e = readFile(events());
    size_t n = 0;
    for (size_t at = 0; (at = e.find("drawn ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_TRUE(eventually([&] { return drawnCount() == 2; }, kWindowLimit));
  EXPECT_EQ(p->waitForExit(0s), std::nullopt);
}

TEST_F(WindowTest, SecondStartRestoresTheMinimisedWindowAndEndsQuietly) {
  auto first = startWindowed();
  Address a = waitDrawn();
  ASSERT_NE(a.port, 0) << first->stderrText();
  std::string id = onlyWindow();
  ASSERT_FALSE(id.empty());
  display->run("xdotool windowminimize " + id);
  ASSERT_TRUE(eventually([&] { return minimised(id); }, 5s));

  TempDir secondHome;
  RunningProgram second({"-port", std::to_string(a.port), "-data", secondHome / "data"},
                        secondHome.path(), env());
  EXPECT_EQ(second.waitForExit(kExitLimit), 0) << second.stderrText();
  EXPECT_EQ(second.stderrText().find("already open"), std::string::npos);

  EXPECT_TRUE(eventually([&] { return viewable(id) && !minimised(id) && active(id); }, 5s));
  EXPECT_EQ(pemberloxWindows().size(), 1u);

  EXPECT_EQ(postQuit(a), 200);
  EXPECT_EQ(first->waitForExit(kExitLimit), 0);
}

TEST_F(WindowTest, SecondStartBesideAHeadlessCopySaysItIsOpen) {
  TempDir firstHome;
  RunningProgram first({"-no-window", "-port", "0", "-data", firstHome / "data"}, firstHome.path(),
                       env());
  ASSERT_FALSE(first.waitForAddress().empty()) << first.stderrText();
  // Serving only never loads GTK, display or not.
  std::string maps = readFile("/proc/" + std::to_string(first.pid()) + "/maps");
  EXPECT_EQ(maps.find("libgtk-3"), std::string::npos);
  EXPECT_EQ(maps.find("libpemberlox-gtk"), std::string::npos);

  auto second = std::make_unique<RunningProgram>(
      std::vector<std::string>{"-port", std::to_string(first.port()), "-data", data()}, home.path(),
      env());
  std::string box = onlyWindow();
  ASSERT_FALSE(box.empty());
  EXPECT_NE(second->stderrText().find("Pemberlox is already open."), std::string::npos);
  EXPECT_EQ(second->waitForExit(0s), std::nullopt) << "ended before the box was closed";
  pressOk(box);
  EXPECT_EQ(second->waitForExit(kExitLimit), 0) << second->stderrText();

  EXPECT_EQ(postQuit(findAddress(first.stdoutText())), 200);
  EXPECT_EQ(first.waitForExit(kExitLimit), 0);
}

// A default browser of the test's own: it writes the address it is given.
void installBrowser(const TempDir& home) {
  std::string script = home / "browser.sh";
  writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (home / "browser.txt") + "'\n");
  fs::permissions(script, fs::perms::owner_all);
  writeFile(home / "share/applications/test-browser.desktop",
            "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + script +
                " %u\nMimeType=x-scheme-handler/http;\n");
  writeFile(home / "config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n");
}

TEST_F(WindowTest, WithoutItsWindowModuleItOpensTheBrowserAfterSayingWhy) {
  installBrowser(home);
  auto p = startWindowed({}, {"PEMBERLOX_WINDOW_MODULE=" + (home / "missing/window.so")});
  std::string box = onlyWindow();
  ASSERT_FALSE(box.empty()) << p->stderrText();
  EXPECT_NE(p->stderrText().find("Pemberlox needs the WebKitGTK component"), std::string::npos);
  // The browser waits until the box is closed.
  EXPECT_FALSE(fs::exists(home / "browser.txt"));
  pressOk(box);

  Address a;
  ASSERT_TRUE(eventually(
      [&] {
        a = findAddress(readFile(home / "browser.txt"));
        return a.port != 0;
      },
      10s));
  EXPECT_EQ(postQuit(a), 200);
  EXPECT_EQ(p->waitForExit(kExitLimit), 0) << p->stderrText();
  EXPECT_TRUE(fs::exists(data() + "/leads.json"));
}

// No display at all: the address and the reason on standard error, no
// browser, and the page's Quit ends the program.
TEST(WindowFallback, WithoutADisplayTheAddressGoesToStandardErrorUntilQuit) {
  TempDir home;
  installBrowser(home);
  RunningProgram p({"-port", "0", "-data", home / "data"}, home.path());
  Address a;
  ASSERT_TRUE(eventually(
      [&] {
        a = findAddress(p.stderrText());
        return a.port != 0;
      },
      20s))
      << p.stderrText();
  EXPECT_NE(p.stderrText().find("no display"), std::string::npos);
  EXPECT_EQ(p.stdoutText(), "");
  EXPECT_EQ(p.waitForExit(0s), std::nullopt);

  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(postQuit(a), 200);
  EXPECT_EQ(p.waitForExit(kExitLimit), 0);
  // Reported, not asserted: the quit endpoint delays the signal by about 200 ms.
  std::printf("quit to exit: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - before)
                                         .count()));
  EXPECT_TRUE(fs::exists(home / "data/leads.json"));
  EXPECT_FALSE(fs::exists(home / "browser.txt"));
}

}  // namespace
}  // namespace pemberlox::testing
