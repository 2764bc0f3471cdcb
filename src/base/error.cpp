#include "base/error.h"

#include <cstring>

namespace pemberlox {

Error Error::fromErrno(const std::string& what, int err) {
  Error e(what + ": " + std::strerror(err));
  e.code_ = std::error_code(err, std::generic_category());
  return e;
}

Error Error::user(std::string msg) {
  Error e(msg);
  e.userMsg_ = std::move(msg);
  return e;
}

Error Error::wrap(const std::string& context) const {
  Error e = *this;
  e.text_ = context + ": " + text_;
  return e;
}

}  // namespace pemberlox
