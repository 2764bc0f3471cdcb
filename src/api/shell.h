// Shell: what the endpoints ask of the user's desktop: where the Downloads
// folder is, and opening links, folders and files with the desktop's own
// programs. Start-up gives the App the platform's implementation; tests give
// it a recorder. Implementations must be callable from any request thread.
#pragma once

#include <string>

#include "base/error.h"

namespace pemberlox {

class Shell {
 public:
  virtual ~Shell() = default;

  // The user's Downloads folder, an absolute path, worked out afresh at each
  // call (the user may move it while the program runs).
  virtual std::string downloadsDir() = 0;
  // Opens a link, file or folder with its default program; does not wait for
  // that program. The error says why it could not be started.
  virtual Status shellOpen(const std::string& target) = 0;
  // Opens `folder`, or, when `file` is not empty, shows that file selected in
  // its folder; does not wait for the file manager.
  virtual Status openPath(const std::string& folder, const std::string& file) = 0;
};

}  // namespace pemberlox
