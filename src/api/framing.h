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

#include "base/error.h"

namespace pemberlox {

// The answer to a request too large to read.
inline constexpr std::string_view kTooLargeMessage = "That request is too large.";

// Nothing when `req` may be routed; otherwise the error to answer with: of
// kind kInvalid for two Host headers, Content-Length headers that disagree, or
// a Content-Length that is not a decimal number; of kind kTooLarge (a user
// error) for a length over `maxBody`.
std::optional<Error> checkFraming(const httplib::Request& req, size_t maxBody);

}  // namespace pemberlox
