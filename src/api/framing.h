// The checks a request's head must pass before it is routed: one Host, and a
// body length that is one plain number within the body limit. A request that
// fails them is answered with its error and ends its connection, as the
// stream can no longer be trusted to line up with request boundaries.
// Pure functions; thread-safe.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {

// The answer to a request too large to read.
inline constexpr std::string_view kTooLargeMessage = "That request is too large.";

struct FramingError {
  int status;
  std::string message;
};

// Nothing when `req` may be routed; otherwise the status and message to answer
// with: 400 for two Host headers, Content-Length headers that disagree, or a
// Content-Length that is not a decimal number; 413 for a length over `maxBody`.
std::optional<FramingError> checkFraming(const httplib::Request& req, size_t maxBody);

}  // namespace pemberlox
