#include "app/migrate.h"

#include <sys/stat.h>

#include <filesystem>

namespace pemberlox {

std::string copyOldLeads(const std::string& dataDir, Files& files) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(dataDir).lexically_normal();
  // "a/Pemberlox/" names the same folder as "a/Pemberlox": its sibling is a/Tovashine.
  if (!dir.has_filename()) dir = dir.parent_path();
  fs::path target = dir / "leads.json";

  struct stat st;
  if (::stat(target.c_str(), &st) == 0) return "";  // only a failure to inspect counts as missing

  fs::path parent = dir.parent_path();
  if (parent.empty()) parent = ".";
  fs::path old = parent / "Tovashine" / "leads.json";
  auto bytes = files.readFile(old.string());
  if (!bytes) return "";
  if (!files.writeFile(target.string(), *bytes, 0644, /*flush=*/true)) return "";
  return old.string();
}

}  // namespace pemberlox
