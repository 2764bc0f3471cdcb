#include "base/error.h"

#include <cctype>
#include <cstring>

namespace pemberlox {
namespace {

// "<a>: <b>", built by appending (g++ 12 warns wrongly about a + ": " + b).
std::string joined(const std::string& a, const std::string& b) {
  std::string s;
  s.reserve(a.size() + 2 + b.size());
  s.append(a).append(": ").append(b);
  return s;
}

}  // namespace

Error Error::fromErrno(const std::string& what, int err) {
  // Error texts are short and lower-case ("permission denied"), like the rest.
  std::string reason = std::strerror(err);
  if (!reason.empty())
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
  Error e(joined(what, reason), Kind::kFile);
  e.code_ = std::error_code(err, std::generic_category());
  return e;
}

Error Error::user(std::string msg, Kind kind) {
  Error e(msg, kind);
  e.userMsg_ = std::move(msg);
  return e;
}

Error Error::wrap(const std::string& context) const {
  Error e = *this;
  e.text_ = joined(context, text_);
  return e;
}

}  // namespace pemberlox
