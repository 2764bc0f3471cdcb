// Writing an answer: the status line, the header fields and the body of the
// httplib::Response that a handler filled in, with the framing added: the
// body's length (or chunks, for a chunked content provider), whether the
// connection stays open, and, for an answer whose status the handler left
// unset (an interface file), the byte ranges the request asked for. A HEAD
// answer is its head alone. A header field holding a line break is left out.
// Answers are never compressed: they go over loopback, where that only
// costs time. Pure functions over the stream given; thread-safe.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string_view>

namespace pemberlox {

inline constexpr int kStatusPartialContent = 206;

// How writing an answer went: the stream failed, or the connection may carry
// the next request, or it ends after this answer.
enum class Written { kFailed, kKeepOpen, kClose };

// Writes `res` as the answer to `req`. The connection ends after it when
// `close` says so, or when the body has no length and comes unchunked (then
// its end is the connection's end); otherwise the answer tells the client
// that an idle connection is kept `keepAlive` long. For an unset status the
// body goes out whole (200) or as the ranges in req.ranges (206, one range
// or a multipart/byteranges body; 416 when one starts past the end).
Written writeAnswer(httplib::Stream& out, const httplib::Request& req, httplib::Response& res,
                    bool close, std::chrono::seconds keepAlive);

// Writes all of `bytes`; false when the stream failed first.
bool writeAll(httplib::Stream& out, std::string_view bytes);

// The reason phrase of a status the server gives; empty for another one.
std::string_view reasonPhrase(int status);

}  // namespace pemberlox
