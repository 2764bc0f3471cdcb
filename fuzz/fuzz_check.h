// The one assertion of the fuzz targets: a broken promise aborts, which the
// fuzzer and the seed replay both report as a failure with the input kept.
#pragma once

#include <cstdlib>

namespace pemberlox {

inline void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace pemberlox
