// The one-time move from the product's earlier name: when the data folder has
// no lead file yet, the one in the sibling "Tovashine" folder is copied in.
// Runs on the main thread during start-up, before the store opens.
#pragma once

#include <string>

#include "base/files.h"

namespace pemberlox {

// Copies <parent of dataDir>/Tovashine/leads.json to <dataDir>/leads.json when
// the latter cannot be found. Returns the path copied from, or "" when nothing
// was copied; every failure on the way is silent and leaves things as they were.
std::string copyOldLeads(const std::string& dataDir, Files& files = realFiles());

}  // namespace pemberlox
