// Files built into the program. A folder that embeds files of its own (the
// interface, the person finder's word lists) declares its table beside its
// use; the tables are generated at build time by cmake/embed.cmake and never
// change.
#pragma once

#include <span>
#include <string_view>

namespace pemberlox {

struct EmbeddedFile {
  std::string_view path;  // relative to its folder, with "/" separators
  std::string_view data;
};

}  // namespace pemberlox
