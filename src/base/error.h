// Error: what an operation gives back instead of throwing. An error has a text
// of its own; a user error also carries a whole sentence meant to be shown to
// the user word for word, and wrapping keeps that sentence however deep the
// chain grows. Values only: copy and pass freely between threads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <system_error>

namespace pemberlox {

class Error {
 public:
  // A plain error with a short lower-case text ("lead not found").
  explicit Error(std::string text) : text_(std::move(text)) {}
  // A plain error from an operating-system failure: "<what>: <strerror>".
  static Error fromErrno(const std::string& what, int err);
  // A user error: its message is shown unchanged.
  static Error user(std::string msg);

  // The error with "<context>: " put in front of its text; a user error inside
  // stays findable.
  Error wrap(const std::string& context) const;

  const std::string& text() const { return text_; }
  // The message of the user error in this chain, if there is one.
  const std::optional<std::string>& userMsg() const { return userMsg_; }
  bool isUser() const { return userMsg_.has_value(); }
  // The operating-system error this one came from, if any (ENOENT and such).
  std::error_code code() const { return code_; }

 private:
  std::string text_;
  std::optional<std::string> userMsg_;
  std::error_code code_;
};

// The usual return shape: a value or an error.
template <typename T>
using Result = std::expected<T, Error>;
// For operations with nothing to give back but an error.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error(std::move(text)));
}
inline std::unexpected<Error> fail(Error e) { return std::unexpected(std::move(e)); }

}  // namespace pemberlox
