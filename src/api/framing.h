// The checks a request's head must pass before it is routed (one Host, a
// body length that is one plain number within the body limit, chunks as the
// only transfer coding), and the errors of requests whose framing fails
// elsewhere: a head that cannot be read, a body cut short or badly chunked.
// A request that fails any of them is answered with its error in the API's
// error shape and ends its connection, as the stream can no longer be
// trusted to line up with request boundaries. Pure functions; thread-safe.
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
// The answer to a request whose head (request line and headers) is over the
// server's limit, and its status.
inline constexpr std::string_view kHeadTooLargeMessage = "That request's headers are too large.";
inline constexpr int kStatusHeadTooLarge = 431;
// The statuses of a request line too long and of a Range header that cannot
// be told or met.
inline constexpr int kStatusURITooLong = 414;
inline constexpr int kStatusRangeNotSatisfiable = 416;

// Nothing when `req` may be routed; otherwise the error to answer with: of
// kind kInvalid for two Host headers, Content-Length headers that disagree, a
// Content-Length that is not a decimal number, a Transfer-Encoding other than
// chunked, or one given beside a Content-Length; of kind kTooLarge (a user
// error) for a length over `maxBody`.
std::optional<Error> checkFraming(const httplib::Request& req, size_t maxBody);

// The error for a request whose body could not be read as its head announced
// it: cut short (or stalled past the time limit), badly chunked, or not
// decodable from its Content-Encoding. Of kind kInvalid.
Error bodyReadError(const httplib::Request& req);

// The error for an answer with `status` and nothing to say: a request the
// server refused before routing it (a request line it cannot read, a target
// too long, a head too large, a Range it cannot tell) or an answer a handler
// left without a body. Also whether the connection must end after it.
struct Refusal {
  Error error;
  bool close;
};
Refusal refusalFor(int status);

}  // namespace pemberlox
