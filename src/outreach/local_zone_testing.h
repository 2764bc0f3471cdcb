// Test helper: the process's time zone set to a TZ value for one scope and
// put back afterwards. For tests only; not thread-safe.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace pemberlox {

class LocalZone {
 public:
  explicit LocalZone(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace pemberlox
