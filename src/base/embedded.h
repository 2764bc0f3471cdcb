// Files built into the program (the person finder's word lists here; the
// interface files are the api layer's). The tables are generated at build
// time by cmake/embed.cmake and never change.
#pragma once

#include <span>
#include <string_view>

namespace pemberlox {

struct EmbeddedFile {
  std::string_view path;  // relative to its folder, with "/" separators
  std::string_view data;
};

// The word lists beside the person finder (src/person/*.txt).
std::span<const EmbeddedFile> wordLists();

}  // namespace pemberlox
