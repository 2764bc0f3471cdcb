// The inputs named on a fuzz runner's command line: each is a file or a
// folder whose files are all taken, in name order so that runs repeat.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pemberlox {

inline std::vector<std::filesystem::path> inputFiles(
    const std::vector<std::filesystem::path>& args) {
  std::vector<std::filesystem::path> files;
  for (const auto& p : args) {
    if (std::filesystem::is_directory(p)) {
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
    } else {
      files.push_back(p);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string readInput(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace pemberlox
