/*
 * Checks the folder rules by setting the environment, and for Downloads a user-dirs.dirs file in a
 * temporary folder, before calling the functions. They read the environment at each call, so a row
 * needs no reset beyond its variables and file. The variables belong to the whole process, so
 * these tests must not run beside other threads that read or change them.
 */
#include "app/platform_paths.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/temp_dir_testing.h"

namespace pemberlox {
namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv() {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied because a later setenv may invalidate the pointer from getenv. nullopt
      // keeps "not set" apart from "set to empty", so the destructor can restore either state.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~ScopedEnv() {
    for (auto& [name, v] : saved_) v ? setenv(name.c_str(), v->c_str(), 1) : unsetenv(name.c_str());
  }
  // A null value removes the variable. Names other than the three saved by the constructor would
  // not be put back.
  void set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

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
    // Made anew for each row, so the variables return to their former values before the next row
    // sets its own.
    ScopedEnv env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", c.xdgConfig);
    env.set("XDG_DATA_HOME", c.xdgData);
    EXPECT_EQ(defaultDataDir(), c.dataDir);
    EXPECT_EQ(secretKeyPath(), c.keyPath);
  }
}

// The rows cover the quoted value's path through downloadsDir. With home "/home/ann/", "$HOME/Down
// loads/" becomes "/home/ann/Down loads/" and then loses its last slash. "$HOMEX/dl" does not
// start with "$HOME/", so it stays a relative path and the result falls back to Downloads.
TEST(PlatformPaths, DownloadsFollowUserDirsWhenTheyNameAnAbsoluteFolder) {
  TempDir cfg;
  struct Case {
    const char* file;  // user-dirs.dirs, or nullptr for none
    const char* home;
    std::string want;
  } cases[] = {
      {nullptr, "/home/ann", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Telechargements\"\n", "/home/ann", "/home/ann/Telechargements"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_DOWNLOAD_DIR=\"/data/dl/\"\n",
       "/home/ann", "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Down loads/\"\n", "/home/ann/", "/home/ann/Down loads"},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", "/home/ann", "/home/ann"},
      // Relative folders and other variables are not used.
      {"XDG_DOWNLOAD_DIR=\"dl\"\n", "/home/ann", "/home/ann/Downloads"},
      {"XDG_DOWNLOAD_DIR=\"$HOMEX/dl\"\n", "/home/ann", "/home/ann/Downloads"},
      {"XDG_DOCUMENTS_DIR=\"/docs\"\n", "/home/ann", "/home/ann/Downloads"},
      {"  XDG_DOWNLOAD_DIR=\"/srv/in\"\r\n", "/home/ann", "/srv/in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(no file)");
    ScopedEnv env;
    env.set("HOME", c.home);
    env.set("XDG_CONFIG_HOME", cfg.path().c_str());
    // The rows share one folder, so the previous row's file has to go first, or the row without a
    // file would read it. Removing a file that is not there is no error.
    std::filesystem::remove(cfg / "user-dirs.dirs");
    if (c.file) writeBytes(cfg / "user-dirs.dirs", c.file);
    EXPECT_EQ(downloadsDir(), c.want);
  }
  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  ScopedEnv env;
  // The temporary folder serves twice here: it is where .config is looked for, and it is what
  // "$HOME" inside the file stands for, hence the expected "dl" directly below it.
  env.set("HOME", cfg.path().c_str());
  env.set("XDG_CONFIG_HOME", nullptr);
  std::filesystem::create_directories(cfg / ".config");
  writeBytes(cfg / ".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n");
  EXPECT_EQ(downloadsDir(), cfg / "dl");
}

}  // namespace
}  // namespace pemberlox
