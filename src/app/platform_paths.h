// Where the Linux desktop keeps a user's things: the configuration folder
// (data folder's parent), the data folder for the key that protects the
// SerpApi key, and the Downloads folder. Worked out from the environment at
// each call; thread-safe as long as nobody changes the environment meanwhile.
#pragma once

#include <string>

namespace pemberlox {

// $XDG_CONFIG_HOME (when absolute), else $HOME/.config, joined with "Pemberlox";
// "./Pemberlox" when neither can be told.
std::string defaultDataDir();
// $XDG_DATA_HOME (when absolute), else $HOME/.local/share, joined with
// "Pemberlox/secret.key"; kept outside the data folder so that a copied lead
// file does not carry the key that unlocks it.
std::string secretKeyPath();
// The user's Downloads folder, always an absolute path: the XDG_DOWNLOAD_DIR
// of user-dirs.dirs in the configuration folder ($XDG_CONFIG_HOME, else
// ~/.config) when it names an absolute folder ("$HOME/" at its start stands
// for the home folder), else the home folder joined with "Downloads".
std::string downloadsDir();

}  // namespace pemberlox
