// showInFileManager: asks the desktop's file manager to show a file selected
// in its folder, through org.freedesktop.FileManager1.ShowItems on the
// session bus, waiting at most kShowItemsTimeout for its answer. Callable from
// any thread.
#pragma once

#include <chrono>
#include <string>

#include "base/error.h"

namespace pemberlox {

inline constexpr std::chrono::milliseconds kShowItemsTimeout{2000};

// Fails when there is no session bus, no file manager answers on it in time,
// or it refuses the call; the caller then opens the folder instead.
Status showInFileManager(const std::string& file);

}  // namespace pemberlox
