// Files built into the program (the interface folder here; a folder that
// embeds files of its own declares its table beside its use). The tables are
// generated at build time and never change.
#pragma once

#include <span>
#include <string_view>

namespace pemberlox {

struct EmbeddedFile {
  std::string_view path;  // relative to its folder, with "/" separators
  std::string_view data;
};

// The interface files (src/ui), served at "/".
std::span<const EmbeddedFile> uiFiles();

}  // namespace pemberlox
