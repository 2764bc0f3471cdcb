// Memory figures of this process from /proc/self/status, for the benchmarks:
// the peak resident size (VmHWM) and the resident size now (VmRSS), in MB.
// resetPeak starts a new peak from the resident size now, so that one step's
// peak can be told apart from what came before it in the same process.
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace pemberlox {

struct MemoryFigures {
  double peakMB = -1;  // VmHWM
  double nowMB = -1;   // VmRSS
};

inline MemoryFigures readMemoryFigures() {
  MemoryFigures m;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %ld kB", &kb) == 1) m.peakMB = kb * 1024 / 1e6;
    if (std::sscanf(line.c_str(), "VmRSS: %ld kB", &kb) == 1) m.nowMB = kb * 1024 / 1e6;
  }
  return m;
}

// Writing 5 to clear_refs sets the peak back to the resident size now.
inline bool resetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  const bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace pemberlox
