// Error: what an operation gives back instead of throwing. An error has a text
// of its own and a kind that says what went wrong in terms a caller can act
// on (the API turns kinds into HTTP statuses in one place); a user error also
// carries a whole sentence meant to be shown to the user word for word, and
// wrapping keeps that sentence and the kind however deep the chain grows.
// Values only: copy and pass freely between threads.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace pemberlox {

class Error {
 public:
  enum class Kind {
    kOther,        // a fault with nothing more specific to say
    kNotFound,     // what was asked for does not exist
    kInvalid,      // the input cannot be used as given
    kConflict,     // refused because of the program's present state
    kFile,         // the file system failed: a full disk, a missing permission
    kUnreachable,  // an outside service could not be reached or answered badly
    kTooLarge,     // more than the program takes in one piece
    kUser,         // a sentence for the user about what they asked for
  };

  // A plain error with a short lower-case text ("lead not found").
  explicit Error(std::string text, Kind kind = Kind::kOther)
      : text_(std::move(text)), kind_(kind) {}
  // An operating-system failure: "<what>: <strerror>", of kind kFile.
  static Error fromErrno(const std::string& what, int err);
  // A user error: its message is shown unchanged.
  static Error user(std::string msg, Kind kind = Kind::kUser);

  // The error with "<context>: " put in front of its text; its kind and a
  // user error inside stay as they were.
  Error wrap(const std::string& context) const;

  const std::string& text() const { return text_; }
  Kind kind() const { return kind_; }
  // The message of the user error in this chain, if there is one.
  const std::optional<std::string>& userMsg() const { return userMsg_; }
  bool isUser() const { return userMsg_.has_value(); }
  // What to show the user: the user error's sentence, else the error's text.
  const std::string& shown() const { return userMsg_ ? *userMsg_ : text_; }
  // The operating-system error this one came from, if any (ENOENT and such).
  std::error_code code() const { return code_; }

 private:
  std::string text_;
  Kind kind_ = Kind::kOther;
  std::optional<std::string> userMsg_;
  std::error_code code_;
};

// The usual return shape: a value or an error. Ignoring one is a warning, so
// no failure is dropped by accident; `(void)` says a caller means to.
template <typename T>
class [[nodiscard]] Result : public std::expected<T, Error> {
  using Base = std::expected<T, Error>;

 public:
  using Base::Base;
  Result() = default;
  Result(Base b) : Base(std::move(b)) {}
};
// For operations with nothing to give back but an error.
using Status = Result<void>;

inline std::unexpected<Error> fail(std::string text, Error::Kind kind = Error::Kind::kOther) {
  return std::unexpected(Error(std::move(text), kind));
}
inline std::unexpected<Error> fail(Error e) {
  return std::unexpected(std::move(e));
}

}  // namespace pemberlox
