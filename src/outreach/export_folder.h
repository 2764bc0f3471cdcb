// Where exports are written: the user's Downloads folder, worked out afresh
// at each export. Reads the environment; thread-safe while nobody changes it.
#pragma once

#include <string>

namespace pemberlox {

// $HOME/Downloads, or the current folder when no home folder is known.
std::string exportFolder();

}  // namespace pemberlox
