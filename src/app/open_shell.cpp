#include "app/open_shell.h"

#include "app/open_file_manager.h"
#include "app/open_launch.h"
#include "app/platform_paths.h"

namespace pemberlox {

std::string DesktopShell::downloadsDir() {
  return pemberlox::downloadsDir();
}

Status DesktopShell::shellOpen(const std::string& target) {
  return launchDefault(target);
}

Status DesktopShell::openPath(const std::string& folder, const std::string& file) {
  if (file.empty()) return launchDefault(folder);
  if (hasControlCharacter(file)) return fail("the address holds a control character");
  if (showInFileManager(file)) return {};
  // No file manager to select it: the folder is the next best thing.
  return launchDefault(folder);
}

}  // namespace pemberlox
