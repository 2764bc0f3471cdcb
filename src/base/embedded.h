// Files built into the program: the interface folder and the person finder's
// word lists. The tables are generated at build time and never change.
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
// The word lists beside the person finder (src/person/*.txt).
std::span<const EmbeddedFile> wordLists();

}  // namespace pemberlox
