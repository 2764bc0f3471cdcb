/*
 * Joins HOME and "Downloads" into a path as text; the folder is neither checked nor created here.
 */
#include "outreach/export_folder.h"

#include <cstdlib>
#include <filesystem>

namespace pemberlox {

std::string exportFolder() {
  const char* home = std::getenv("HOME");
  // An empty HOME counts as unset; joined as it is, it would give the relative path "Downloads".
  if (home == nullptr || *home == '\0') {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? "." : here.string();
  }
  return (std::filesystem::path(home) / "Downloads").string();
}

}  // namespace pemberlox
