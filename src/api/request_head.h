// Reading a request head, the request line and header fields that the accept
// loop has received whole, into the httplib::Request that the route table
// and the handlers take. Every line ends in CRLF; the request line is a known
// method, a target and HTTP/1.0 or HTTP/1.1, split by spaces; a header line
// is a name, a colon and a value with the blanks around it dropped, and a
// line without a colon is passed over. Header values are taken as sent.
// Pure functions; thread-safe.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

namespace pemberlox {

// The longest request line and the longest header line taken, line end
// included. Neither leaves a request head over the server's size limit
// unanswered; they only refuse single lines that no client of ours sends.
inline constexpr size_t kMaxRequestLineBytes = 8192;
inline constexpr size_t kMaxHeaderLineBytes = 8192;
// The most byte ranges one Range header may ask for: each is a copy of the
// file in the answer.
inline constexpr size_t kMaxByteRanges = 16;

// Parses a whole head (as requestHeadSize measured it; empty lines before
// the request line are passed over). Fails with the status to refuse it
// with: 414 for a request line over kMaxRequestLineBytes, else 400.
std::expected<httplib::Request, int> parseRequestHead(std::string_view head);

// The ranges of a Range header value such as "bytes=0-99, 200-, -50", each
// (first, last) with -1 for a bound not given; nullopt for a value that is
// not that form, a range whose first byte comes after its last, or more than
// kMaxByteRanges ranges.
std::optional<httplib::Ranges> parseByteRanges(std::string_view value);

// Whether the client ends the connection after this request: it says
// "Connection: close", or speaks HTTP/1.0 without asking for keep-alive.
bool clientEndsConnection(const httplib::Request& req);

}  // namespace pemberlox
