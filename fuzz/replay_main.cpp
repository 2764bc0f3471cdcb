// Replays fuzz inputs as an ordinary program: each argument is a file (or a
// folder of files) handed once to the fuzz target. Used by ctest to run the
// seed inputs on every build, with the sanitizers in the sanitizer build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  const auto inputs =
      pemberlox::inputFiles(std::vector<std::filesystem::path>(argv + 1, argv + argc));
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs\n");
    return 1;
  }
  for (const auto& p : inputs) {
    const std::string data = pemberlox::readInput(p);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
