/*
 * Checks a request's Host and Content-Length headers before its body is read, and returns the
 * first problem found.
 */
#include "api/framing.h"

#include <charconv>
#include <cstdint>


namespace pemberlox {
namespace {

constexpr const char* kHostHeader = "Host";
constexpr const char* kLengthHeader = "Content-Length";

// A Content-Length value: decimal digits only, no sign, blank or second value.
std::optional<uint64_t> parseLength(std::string_view text) {
  uint64_t n = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be used up: "12 " stops at the blank and is refused. A number too big for
  // 64 bits, such as 99999999999999999999, also fails here and so counts as invalid, not as too
  // large.
  if (ec != std::errc() || end != text.data() + text.size() || text.front() == '+' ||
      text.front() == '-') {
    return std::nullopt;
  }
  return n;
}

}  // namespace

std::optional<Error> checkFraming(const httplib::Request& req, size_t maxBody) {
  if (req.get_header_value_count(kHostHeader) > 1) {
    return Error("more than one Host header", Error::Kind::kInvalid);
  }
  const size_t lengths = req.get_header_value_count(kLengthHeader);
  // With no length given there is nothing to compare or limit here.
  if (lengths == 0) return std::nullopt;
  const std::string first = req.get_header_value(kLengthHeader, 0);
  for (size_t i = 1; i < lengths; ++i) {
    // Compared as text: "5" twice passes, while "5" and "05" conflict although the numbers are
    // equal.
    if (req.get_header_value(kLengthHeader, i) != first) {
      return Error("conflicting Content-Length headers", Error::Kind::kInvalid);
    }
  }
  const std::optional<uint64_t> length = parseLength(first);
  if (!length) return Error("invalid Content-Length \"" + first + "\"", Error::Kind::kInvalid);
  if (*length > maxBody) return Error::user(std::string(kTooLargeMessage), Error::Kind::kTooLarge);
  return std::nullopt;
}

}  // namespace pemberlox
