#include "app/platform_paths.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* v = std::getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~ScopedEnv() {
    for (auto& [name, v] : saved_) v ? setenv(name.c_str(), v->c_str(), 1) : unsetenv(name.c_str());
  }
  void set(const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(PlatformPaths, FollowTheXdgFoldersThenHome) {
  struct Case {
    const char* home;
    const char* xdgConfig;
    const char* xdgData;
    std::string dataDir, keyPath;
  } cases[] = {
      {"/home/ann", nullptr, nullptr, "/home/ann/.config/Pemberlox",
       "/home/ann/.local/share/Pemberlox/secret.key"},
      {"/home/ann", "/cfg", "/dat", "/cfg/Pemberlox", "/dat/Pemberlox/secret.key"},
      // A relative XDG folder is not valid and is not used.
      {"/home/ann", "rel", "rel", "/home/ann/.config/Pemberlox",
       "/home/ann/.local/share/Pemberlox/secret.key"},
      {nullptr, nullptr, nullptr, "./Pemberlox", "./Pemberlox/secret.key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataDir);
    ScopedEnv env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdgConfig);
    env.set("XDG_DATA_HOME", c.xdgData);
    EXPECT_EQ(defaultDataDir(), c.dataDir);
    EXPECT_EQ(secretKeyPath(), c.keyPath);
  }
}

}  // namespace
}  // namespace pemberlox
