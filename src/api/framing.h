// The checks a request's head must pass before it is routed (one Host, a
// body length that is one plain number within the body limit, chunks as the
// only transfer coding), and the errors of requests whose framing fails
// later, inside the HTTP library: a body cut short or badly chunked, a
// request line it cannot parse. A request that fails any of them is answered
// with its error in the API's error shape and ends its connection, as the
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
// The answer to a request whose head (request line and headers) is over the
// server's limit, and its status.
inline constexpr std::string_view kHeadTooLargeMessage = "That request's headers are too large.";
inline constexpr int kStatusHeadTooLarge = 431;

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

// An answer the HTTP library made on its own, with `status` and no body, for
// a request it could not read (a request line it cannot parse, a target too
// long, a Range it cannot tell): the error to put in it, and whether the
// connection must end after it.
struct LibraryRefusal {
  Error error;
  bool close;
};
LibraryRefusal libraryRefusal(int status);

}  // namespace pemberlox
