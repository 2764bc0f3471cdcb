// DesktopShell: the Linux desktop behind the endpoints' Shell: the Downloads
// folder from the XDG user folders, links and folders opened with their
// default programs (launchDefault), and a file shown selected by the file
// manager, or its folder opened where no file manager answers on the session
// bus. Keeps no state; callable from any thread.
#pragma once

#include <string>

#include "api/shell.h"

namespace pemberlox {

class DesktopShell : public Shell {
 public:
  std::string downloadsDir() override;
  Status shellOpen(const std::string& target) override;
  Status openPath(const std::string& folder, const std::string& file) override;
};

}  // namespace pemberlox
