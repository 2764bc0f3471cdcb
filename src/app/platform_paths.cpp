#include "app/platform_paths.h"

#include <cstdlib>
#include <filesystem>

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

}  // namespace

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
