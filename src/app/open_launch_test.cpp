// The desktop launcher on a machine where no program is set to open anything:
// every refusal comes back as an error with a reason, and nothing is started.
#include "app/open_launch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/open_file_manager.h"
#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

class NoDesktopTest : public ::testing::Test {
 protected:
  // GIO reads the folders of programs and their types once, at first use, so
  // every test of this binary that launches must see the same empty ones.
  static void SetUpTestSuite() {
    static TempDir empty;
    for (const char* name : kVars) {
      const char* v = std::getenv(name);
      saved().emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      if (name == std::string_view("DBUS_SESSION_BUS_ADDRESS") ||
          name == std::string_view("BROWSER"))
        unsetenv(name);
      else
        setenv(name, empty.path().c_str(), 1);
    }
  }
  static void TearDownTestSuite() {
    for (auto& [name, v] : saved()) v ? setenv(name, v->c_str(), 1) : unsetenv(name);
    saved().clear();
  }

 private:
  static constexpr const char* kVars[] = {
      "XDG_DATA_HOME",   "XDG_DATA_DIRS", "XDG_CONFIG_HOME",          "XDG_CONFIG_DIRS",
      "XDG_RUNTIME_DIR", "HOME",          "DBUS_SESSION_BUS_ADDRESS", "BROWSER"};
  static std::vector<std::pair<const char*, std::optional<std::string>>>& saved() {
    static std::vector<std::pair<const char*, std::optional<std::string>>> s;
    return s;
  }
};

TEST_F(NoDesktopTest, RefusalsComeBackWithAReason) {
  const char* targets[] = {
      "https://aloha.example/",    "mailto:info@aloha.example",  "/tmp",
      "https://aloha.example/\nx", "https://aloha.example/\x7f", "",
  };
  for (const char* t : targets) {
    Status s = launchDefault(t);
    ASSERT_FALSE(s) << t;
    EXPECT_FALSE(s.error().text().empty()) << t;
    EXPECT_FALSE(s.error().isUser()) << t;
  }
  EXPECT_EQ(launchDefault("https://a.example/\tb").error().text(),
            "the address holds a control character");
}

TEST_F(NoDesktopTest, NoSessionBusMeansNoFileManager) {
  Status s = showInFileManager("/tmp/leads.csv");
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "no session bus");
}

}  // namespace
}  // namespace pemberlox
