#include "app/platform_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace pemberlox {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An XDG base folder: the variable when it holds an absolute path (a relative
// one is invalid and ignored, as the XDG rules say), else $HOME joined with
// `fallback`, else "" when no home is known.
std::string xdgBase(const char* var, const char* fallback) {
  std::string v = env(var);
  if (!v.empty() && std::filesystem::path(v).is_absolute()) return v;
  std::string home = env("HOME");
  if (home.empty()) return "";
  return (std::filesystem::path(home) / fallback).string();
}

// The home folder: $HOME, else the account's entry, else "/" so that the
// result is still an absolute path.
std::string homeDir() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/";
}

// The folder named by one `XDG_DOWNLOAD_DIR="..."` line's value, or "" when
// it names no absolute folder.
std::string userDirValue(std::string_view v, const std::string& home) {
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string path;
  if (v == "$HOME") {
    path = home;
  } else if (v.starts_with("$HOME/")) {
    path = (std::filesystem::path(home) / v.substr(6)).string();
  } else {
    path = v;
  }
  if (!std::filesystem::path(path).is_absolute()) return "";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string downloadsDir() {
  const std::string home = homeDir();
  std::string config = xdgBase("XDG_CONFIG_HOME", ".config");
  if (!config.empty()) {
    std::ifstream in(std::filesystem::path(config) / "user-dirs.dirs");
    constexpr std::string_view kKey = "XDG_DOWNLOAD_DIR=";
    std::string found;
    for (std::string line; std::getline(in, line);) {
      std::string_view l(line);
      while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
      while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r'))
        l.remove_suffix(1);
      // The last assignment wins, as when the shell reads the file.
      if (l.starts_with(kKey)) found = userDirValue(l.substr(kKey.size()), home);
    }
    if (!found.empty()) return found;
  }
  return (std::filesystem::path(home) / "Downloads").string();
}

std::string defaultDataDir() {
  std::string base = xdgBase("XDG_CONFIG_HOME", ".config");
  if (base.empty()) base = ".";
  return (std::filesystem::path(base) / "Pemberlox").string();
}

std::string secretKeyPath() {
  std::string base = xdgBase("XDG_DATA_HOME", ".local/share");
  if (base.empty()) base = ".";
  return (std::filesystem::path(base) / "Pemberlox" / "secret.key").string();
}

}  // namespace pemberlox
