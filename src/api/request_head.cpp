#include "api/request_head.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "api/framing.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kBlanks = " \t";
constexpr std::array<std::string_view, 10> kMethods = {
    "GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
constexpr std::string_view kHTTP10 = "HTTP/1.0";
constexpr std::string_view kHTTP11 = "HTTP/1.1";
constexpr std::string_view kBytesUnit = "bytes=";

std::string_view trimBlanks(std::string_view s) {
  const size_t start = s.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  return s.substr(start, s.find_last_not_of(kBlanks) - start + 1);
}

// Takes the next line off `rest`, without its CRLF; nullopt when no CRLF
// ends it, or when a CR, LF or NUL stands inside it.
std::optional<std::string_view> takeLine(std::string_view& rest) {
  const size_t end = rest.find(kCRLF);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  rest.remove_prefix(end + kCRLF.size());
  return line;
}

// A target has no blanks or control characters; its path is percent-decoded
// and its query, after the first "?", read into parameters.
bool parseRequestLine(std::string_view line, httplib::Request& req) {
  std::string_view parts[3];
  size_t count = 0;
  for (size_t at = 0; at < line.size();) {
    const size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) {
      if (count == 3) return false;
      parts[count++] = line.substr(at, end - at);
    }
    at = end + 1;
  }
  if (count != 3 || std::ranges::find(kMethods, parts[0]) == kMethods.end()) return false;
  if (parts[2] != kHTTP10 && parts[2] != kHTTP11) return false;
  const std::string_view target = parts[1];
  if (std::ranges::any_of(target, [](unsigned char c) { return c <= ' ' || c == 0x7F; })) {
    return false;
  }
  req.method = parts[0];
  req.target = target;
  req.version = parts[2];
  const size_t query = target.find('?');
  req.path = httplib::detail::decode_url(std::string(target.substr(0, query)), false);
  if (query != std::string_view::npos && query + 1 < target.size()) {
    httplib::detail::parse_query_text(std::string(target.substr(query + 1)), req.params);
  }
  return true;
}

// Whether the comma-separated list `value` holds `token`, in any letter case.
bool hasToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const size_t comma = std::min(value.find(','), value.size());
    const std::string_view item = trimBlanks(value.substr(0, comma));
    if (item.size() == token.size() &&
        ::strncasecmp(item.data(), token.data(), token.size()) == 0) {
      return true;
    }
    value.remove_prefix(std::min(comma + 1, value.size()));
  }
  return false;
}

// A byte position of a range: decimal digits, or nothing (-1).
bool parseBound(std::string_view text, ssize_t& out) {
  out = -1;
  if (text.empty()) return true;
  if (text.front() == '-') return false;  // from_chars would take a sign
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::expected<httplib::Request, int> parseRequestHead(std::string_view head) {
  head.remove_prefix(std::min(head.find_first_not_of("\r\n"), head.size()));
  const size_t lineEnd = head.find('\n');
  if (lineEnd != std::string_view::npos && lineEnd + 1 > kMaxRequestLineBytes) {
    return std::unexpected(kStatusURITooLong);
  }
  httplib::Request req;
  const std::optional<std::string_view> requestLine = takeLine(head);
  if (!requestLine || !parseRequestLine(*requestLine, req)) {
    return std::unexpected(kStatusBadRequest);
  }
  for (;;) {
    const std::optional<std::string_view> line = takeLine(head);
    if (!line || line->size() + kCRLF.size() > kMaxHeaderLineBytes) {
      return std::unexpected(kStatusBadRequest);
    }
    if (line->empty()) return req;
    const size_t colon = line->find(':');
    if (colon == std::string_view::npos) continue;
    req.headers.emplace(std::string(line->substr(0, colon)),
                        std::string(trimBlanks(line->substr(colon + 1))));
  }
}

std::optional<httplib::Ranges> parseByteRanges(std::string_view value) {
  if (!value.starts_with(kBytesUnit)) return std::nullopt;
  value.remove_prefix(kBytesUnit.size());
  httplib::Ranges ranges;
  for (;;) {
    const size_t comma = std::min(value.find(','), value.size());
    const std::string_view bounds = value.substr(0, comma);
    const size_t dash = bounds.find('-');
    httplib::Range r;
    if (dash == std::string_view::npos || !parseBound(bounds.substr(0, dash), r.first) ||
        !parseBound(bounds.substr(dash + 1), r.second)) {
      return std::nullopt;
    }
    if ((r.first != -1 && r.second != -1 && r.first > r.second) ||
        ranges.size() == kMaxByteRanges) {
      return std::nullopt;
    }
    ranges.push_back(r);
    if (comma == value.size()) return ranges;
    value.remove_prefix(comma + 1);
    value.remove_prefix(std::min(value.find_first_not_of(kBlanks), value.size()));
  }
}

bool clientEndsConnection(const httplib::Request& req) {
  const std::string connection = req.get_header_value("Connection");
  if (hasToken(connection, "close")) return true;
  return req.version == kHTTP10 && !hasToken(connection, "keep-alive");
}

}  // namespace pemberlox
