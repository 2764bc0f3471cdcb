/*
 * Turns a finished response into HTTP/1.1 bytes on a stream and tells the caller whether the
 * connection can serve another request. An answer without a status first gets one, together with
 * any byte ranges requested. How the body will be framed is settled next, because that decides
 * both the header fields and whether the connection must close. The head then goes out in one
 * piece, followed by the stored body or by what the content provider writes. A failed write ends
 * the work and is reported as a failure.
 */
#include "api/answer_writer.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/framing.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kLastChunk = "0\r\n\r\n";
constexpr const char* kDefaultType = "text/plain";

struct Reason {
  int status;
  std::string_view text;
};
constexpr Reason kReasons[] = {
    {100, "Continue"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {206, "Partial Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {409, "Conflict"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
};

// A byte range of a body of `size` bytes as (offset, length); nullopt when
// it starts past the end. An end past the body's end is taken as its end.
std::optional<std::pair<size_t, size_t>> rangeIn(httplib::Range r, size_t size) {
  size_t first = 0;
  // Needs a size above zero, or this wraps around; applyRanges returns early for an empty body.
  size_t last = size - 1;
  // With 10 bytes, (-1, 3) gives first 7 and last 9, so (7, 3). Asking for more than the body
  // holds gives all of it, and asking for the last 0 bytes puts first at size, which is refused
  // below.
  if (r.first == -1 && r.second != -1) {
    // The last r.second bytes.
    first = size - std::min(size, static_cast<size_t>(r.second));
  } else if (r.first != -1) {
    first = static_cast<size_t>(r.first);
    if (r.second != -1) last = std::min(last, static_cast<size_t>(r.second));
  }
  if (first >= size) return std::nullopt;
  return std::pair(first, last - first + 1);
}

// The header names the last byte itself, not the one after it: (7, 3) of 10 bytes becomes "bytes
// 7-9/10".
std::string contentRange(std::pair<size_t, size_t> range, size_t size) {
  return fmt::format("bytes {}-{}/{}", range.first, range.first + range.second - 1, size);
}

// Gives a status to an answer that a handler left without one: the body
// whole, or the ranges that the request asked for.
void applyRanges(const httplib::Request& req, httplib::Response& res) {
  res.status = kStatusOK;
  const size_t size = res.body.size();
  // A body from a content provider also counts as empty here, so it is sent whole with 200
  // whatever ranges were asked for.
  if (req.ranges.empty() || size == 0) return;
  std::vector<std::pair<size_t, size_t>> parts;
  for (const httplib::Range& r : req.ranges) {
    const std::optional<std::pair<size_t, size_t>> part = rangeIn(r, size);
    // One range that can't be met refuses the whole answer, even if earlier ones were fine.
    if (!part) {
      res.status = kStatusRangeNotSatisfiable;
      res.body.clear();
      res.set_header("Content-Range", fmt::format("bytes */{}", size));
      return;
    }
    parts.push_back(*part);
  }
  res.status = kStatusPartialContent;
  if (parts.size() == 1) {
    res.set_header("Content-Range", contentRange(parts[0], size));
    res.body = res.body.substr(parts[0].first, parts[0].second);
    return;
  }
  // The boundary comes from the body, so that answers repeat; the bodies
  // are the program's own files, which hold no such line.
  const std::string boundary = fmt::format("{:016x}", std::hash<std::string>{}(res.body));
  const std::string type = res.get_header_value("Content-Type");
  std::string out;
  for (const auto& part : parts) {
    out += "--" + boundary + "\r\n";
    if (!type.empty()) out += "Content-Type: " + type + "\r\n";
    out += "Content-Range: " + contentRange(part, size) + "\r\n\r\n";
    out.append(res.body, part.first, part.second);
    out += kCRLF;
  }
  out += "--" + boundary + "--\r\n";
  res.body = std::move(out);
  // set_header adds a field and doesn't replace one, so the old type must go first. Its value was
  // copied above for the part headers.
  res.headers.erase("Content-Type");
  res.set_header("Content-Type", "multipart/byteranges; boundary=" + boundary);
}

bool hasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

// Runs the handler's content provider until it is done, writing what it
// gives as it is, or as chunks for a chunked provider.
bool writeProvided(httplib::Stream& out, httplib::Response& res) {
  const bool chunked = res.is_chunked_content_provider_;
  const size_t length = res.content_length_;
  // Counts body bytes only, without chunk framing, so the provider sees its own position.
  size_t offset = 0;
  bool ok = true;
  bool done = false;
  httplib::DataSink sink;
  sink.write = [&](const char* data, size_t n) {
    // An empty write must send nothing: a chunk of size 0 would end a chunked body early. Sizes
    // are in hex, so 10 bytes go out as "a", the bytes, then a line break.
    if (ok && n > 0) {
      ok = chunked ? writeAll(out, fmt::format("{:x}\r\n", n)) &&
                         writeAll(out, std::string_view(data, n)) && writeAll(out, kCRLF)
                   : writeAll(out, std::string_view(data, n));
    }
    if (ok) offset += n;
    return ok;
  };
  sink.is_writable = [&ok] { return ok; };
  sink.done = [&] {
    if (ok && !done && chunked) ok = writeAll(out, kLastChunk);
    done = true;
  };
  // A known length ends the loop once that many bytes are written; without one, only the
  // provider's call to done does.
  while (ok && (length > 0 ? offset < length : !done)) {
    if (!res.content_provider_(offset, length > 0 ? length - offset : 0, sink)) return false;
  }
  return ok;
}

}  // namespace

// The stream may take only part of the bytes, so the rest is offered again. A result of 0 counts
// as failure, as otherwise the loop might never end.
bool writeAll(httplib::Stream& out, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = out.write(bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A status outside the table gives an empty phrase.
std::string_view reasonPhrase(int status) {
  const auto it = std::ranges::find(kReasons, status, &Reason::status);
  return it == std::end(kReasons) ? std::string_view() : it->text;
}

Written writeAnswer(httplib::Stream& out, const httplib::Request& req, httplib::Response& res,
                    bool close, std::chrono::seconds keepAlive) {
  // Must come before the framing below, since it can replace the body whose size becomes
  // Content-Length.
  if (res.status == -1) applyRanges(req, res);
  const bool provided = res.content_provider_ && res.body.empty();
  // With neither a length nor chunks, only the end of the connection can mark the end of the body,
  // so closing is forced.
  const bool unframed = provided && res.content_length_ == 0 && !res.is_chunked_content_provider_ &&
                        !res.has_header("Transfer-Encoding");
  close = close || unframed;
  // Values set by a handler are removed so that they can't contradict or duplicate the ones chosen
  // here.
  for (const char* framing : {"Connection", "Keep-Alive", "Content-Length"}) {
    res.headers.erase(framing);
  }
  if (close) {
    res.set_header("Connection", "close");
  } else {
    res.set_header("Keep-Alive", fmt::format("timeout={}", keepAlive.count()));
  }
  if (!res.has_header("Content-Type") && (!res.body.empty() || provided)) {
    res.set_header("Content-Type", kDefaultType);
  }
  if (!provided) {
    res.set_header("Content-Length", std::to_string(res.body.size()));
  } else if (res.content_length_ > 0) {
    res.set_header("Content-Length", std::to_string(res.content_length_));
  } else if (res.is_chunked_content_provider_) {
    res.headers.erase("Transfer-Encoding");
    res.set_header("Transfer-Encoding", "chunked");
  }
  const bool head = req.method == "HEAD";
  if (head && !res.has_header("Accept-Ranges")) res.set_header("Accept-Ranges", "bytes");

  std::string lines = fmt::format("HTTP/1.1 {} {}\r\n", res.status, reasonPhrase(res.status));
  for (const auto& [name, value] : res.headers) {
    // A line break inside a field would begin another field or end the head, so such a field is
    // left out whole.
    if (hasLineBreak(name) || hasLineBreak(value)) continue;
    lines.append(name).append(": ").append(value).append("\r\n");
  }
  lines += kCRLF;
  bool ok = writeAll(out, lines);
  // An answer to HEAD keeps the fields describing the body, but the provider is never run.
  if (ok && !head) {
    if (provided) {
      ok = res.content_provider_success_ = writeProvided(out, res);
    } else {
      ok = writeAll(out, res.body);
    }
  }
  if (!ok) return Written::kFailed;
  return close ? Written::kClose : Written::kKeepOpen;
}

}  // namespace pemberlox
