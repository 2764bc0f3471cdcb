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

}  // namespace pemberlox
