/*
 * Decides whether a request's body has a clear end and an allowed size, and words the errors for
 * requests that fail. checkFraming judges the headers alone, bodyReadError explains a body that
 * could not be read, and refusalFor turns a bare status into an error with a flag. No state is
 * kept between calls.
 */
#include "api/framing.h"

#include <strings.h>

#include <charconv>
#include <cstdint>

#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kHostHeader = "Host";
constexpr const char* kLengthHeader = "Content-Length";
constexpr const char* kTransferHeader = "Transfer-Encoding";
constexpr const char* kEncodingHeader = "Content-Encoding";
// The one transfer coding the server reads; any other leaves the body's end
// unknown.
constexpr const char* kChunked = "chunked";
constexpr const char* kIdentity = "identity";
constexpr int kStatusUnsupportedMediaType = 415;

// A Content-Length value: decimal digits only, no sign, blank or second value.
std::optional<uint64_t> parseLength(std::string_view text) {
  uint64_t n = 0;
  if (text.empty()) return std::nullopt;
  // from_chars stops at the first character that is not a digit, so the end must be the end of the
  // text: "12 " and "5, 5" are refused. A number too large for 64 bits comes back as an error
  // instead of wrapping round.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '+' ||
      text.front() == '-') {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<Error> checkFraming(const httplib::Request& req, size_t maxBody) {
  // Only repetition is refused here; a request without a Host header passes this check.
  if (req.get_header_value_count(kHostHeader) > 1) {
    return Error("more than one Host header", Error::Kind::kInvalid);
  }
  const size_t lengths = req.get_header_value_count(kLengthHeader);
  if (req.has_header(kTransferHeader)) {
    const std::string coding = req.get_header_value(kTransferHeader);
    // The value must be "chunked" alone, in any letter case; a list such as "gzip, chunked" is
    // refused.
    if (req.get_header_value_count(kTransferHeader) > 1 ||
        ::strcasecmp(coding.c_str(), kChunked) != 0) {
      return Error("unsupported Transfer-Encoding \"" + coding + "\"", Error::Kind::kInvalid);
    }
    // Which of the two ends the body is read differently by different
    // programs; a request that gives both cannot be trusted.
    if (lengths > 0) {
      return Error("both Transfer-Encoding and Content-Length", Error::Kind::kInvalid);
    }
  }
  // Chunked requests leave here too, so maxBody is not applied to them in this function; their
  // size is not known from the headers.
  if (lengths == 0) return std::nullopt;
  const std::string first = req.get_header_value(kLengthHeader, 0);
  // Repeats are compared as text: "5" twice is accepted, while "5" and "05" conflict although they
  // are the same number.
  for (size_t i = 1; i < lengths; ++i) {
    if (req.get_header_value(kLengthHeader, i) != first) {
      return Error("conflicting Content-Length headers", Error::Kind::kInvalid);
    }
  }
  const std::optional<uint64_t> length = parseLength(first);
  if (!length) return Error("invalid Content-Length \"" + first + "\"", Error::Kind::kInvalid);
  // Exactly maxBody bytes are still allowed. This looks at the announced length, so it needs none
  // of the body.
  if (*length > maxBody) return Error::user(std::string(kTooLargeMessage), Error::Kind::kTooLarge);
  return std::nullopt;
}

// Picks the likely cause from the headers, in this order: a Content-Encoding other than identity
// comes first, because a chunked body may be encoded as well, and a short body is what remains
// when neither header explains the failure.
Error bodyReadError(const httplib::Request& req) {
  const std::string encoding = req.get_header_value(kEncodingHeader);
  if (!encoding.empty() && ::strcasecmp(encoding.c_str(), kIdentity) != 0) {
    return Error("request body could not be decoded from Content-Encoding \"" + encoding + "\"",
                 Error::Kind::kInvalid);
  }
  if (req.has_header(kTransferHeader)) {
    return Error("malformed chunked request body", Error::Kind::kInvalid);
  }
  return Error("request body shorter than its Content-Length", Error::Kind::kInvalid);
}

// The flag is true unless the request is known to have been read whole: otherwise unread bytes
// could be taken for the start of the next request.
Refusal refusalFor(int status) {
  switch (status) {
    case kStatusBadRequest:
      return {Error("malformed request", Error::Kind::kInvalid), true};
    case kStatusURITooLong:
      return {Error("request target too long", Error::Kind::kInvalid), true};
    case kStatusPayloadTooLarge:
      return {Error::user(std::string(kTooLargeMessage), Error::Kind::kTooLarge), true};
    case kStatusUnsupportedMediaType:
      return {Error("unsupported Content-Encoding", Error::Kind::kInvalid), true};
    case kStatusHeadTooLarge:
      return {Error::user(std::string(kHeadTooLargeMessage), Error::Kind::kInvalid), true};
    case kStatusRangeNotSatisfiable:
      // The request itself was read whole; the connection stays in step.
      return {Error("invalid Range header", Error::Kind::kInvalid), false};
    // A status without its own wording gets a general error and the cautious flag.
    default:
      return {Error("request refused", Error::Kind::kOther), true};
  }
}

}  // namespace pemberlox
