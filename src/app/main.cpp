#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/heap.h"
#include "app/startup.h"

namespace {

// Opening a large lead list allocates a few hundred megabytes in small pieces,
// and on common Linux systems most of that time goes into page faults. glibc
// backs its heap with huge pages when GLIBC_TUNABLES asks for it, which it
// reads only when a process starts: so the program starts itself once more
// with the setting, and the second start puts the environment back as it was,
// so that programs it opens (the browser) do not inherit the setting.
constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
constexpr const char* kSavedTunables = "PEMBERLOX_SAVED_GLIBC_TUNABLES";

void restartWithHugePages(char** argv) {
  if (const char* saved = std::getenv(kSavedTunables)) {
    // The second start: the heap is set up; restore what the user had.
    if (std::strcmp(saved, "-") == 0) {
      unsetenv(kTunables);
    } else {
      setenv(kTunables, saved + 1, 1);
    }
    unsetenv(kSavedTunables);
    return;
  }
  const char* current = std::getenv(kTunables);
  if (current && std::strstr(current, "glibc.malloc.hugetlb")) return;  // the user's choice stands
  std::string tunables = current && *current ? std::string(current) + ":" + kHugePages : kHugePages;
  // "-" for none, "=" + value otherwise, so an empty value is told from none.
  setenv(kSavedTunables, current ? (std::string("=") + current).c_str() : "-", 1);
  setenv(kTunables, tunables.c_str(), 1);
  execv("/proc/self/exe", argv);
  // Could not start again: carry on without huge pages.
  if (current) {
    setenv(kTunables, current, 1);
  } else {
    unsetenv(kTunables);
  }
  unsetenv(kSavedTunables);
}

}  // namespace

int main(int argc, char** argv) {
  restartWithHugePages(argv);
  pemberlox::shareOneHeap();
  return pemberlox::runProgram(argc, argv);
}
