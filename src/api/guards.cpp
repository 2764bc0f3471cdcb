#include "api/guards.h"

#include "base/http_status.h"
#include "base/ids.h"

namespace pemberlox {
namespace {

constexpr std::string_view kLoopbackAddress = "127.0.0.1";
constexpr std::string_view kLoopbackName = "localhost";
constexpr const char* kTokenHeader = "X-Token";
constexpr const char* kForbiddenBody = "forbidden\n";
constexpr const char* kPlainText = "text/plain; charset=utf-8";

}  // namespace

std::optional<HostPort> splitHostPort(std::string_view hp) {
  std::string_view host;
  std::string_view port;
  if (hp.starts_with('[')) {
    const size_t end = hp.find(']');
    if (end == std::string_view::npos || end + 1 >= hp.size() || hp[end + 1] != ':') {
      return std::nullopt;
    }
    host = hp.substr(1, end - 1);
    port = hp.substr(end + 2);
  } else {
    const size_t colon = hp.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = hp.substr(0, colon);
    port = hp.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;
  }
  if (host.find_first_of("[]") != std::string_view::npos ||
      port.find_first_of("[]") != std::string_view::npos) {
    return std::nullopt;
  }
  return HostPort{host, port};
}

bool hostAllowed(std::string_view hostHeader) {
  const std::optional<HostPort> hp = splitHostPort(hostHeader);
  if (!hp) return false;
  return hp->host == kLoopbackAddress || hp->host == kLoopbackName;
}

bool tokenAllowed(const httplib::Request& req, std::string_view token) {
  return constantTimeEqual(req.get_header_value(kTokenHeader), token);
}

void setGuardedHeaders(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
}

void writeForbidden(httplib::Response& res) {
  res.status = kStatusForbidden;
  res.set_content(kForbiddenBody, kPlainText);
}

}  // namespace pemberlox
