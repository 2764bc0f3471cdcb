// Reading a request body as its head frames it: Content-Length bytes, or
// chunks up to the last, empty one (chunk extensions are passed over; fields
// after the last chunk are not taken). A body encoded with gzip, deflate or
// br is decoded. Only the first bytes are kept; the rest is read and dropped
// all the same, so that the stream ends where the next request begins.
// Pure functions over the stream given; thread-safe.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace pemberlox {

// The longest chunk size line taken, extensions and line end included.
inline constexpr size_t kMaxChunkLineBytes = 1024;

// Whether the request has a body: it is chunked, or has a Content-Length
// other than 0. One that says neither has none.
bool announcesBody(const httplib::Request& req);

// Reads the body of `req` from `in`, keeping at most `keep` bytes of it (of
// a multipart form, none) in `body`. False when it is cut short (or stalls
// past the stream's time limit), badly chunked, or cannot be decoded.
// Requires: the head passed checkFraming (one plain length, or chunks).
bool readRequestBody(httplib::Stream& in, const httplib::Request& req, size_t keep,
                     std::string& body);

}  // namespace pemberlox
