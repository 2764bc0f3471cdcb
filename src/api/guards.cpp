/*
 * Decides from the Host and X-Token headers whether a request may go on, and builds the headers or
 * the 403 answer that follow from it.
 */
#include "api/guards.h"

#include "base/host_port.h"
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

bool hostAllowed(std::string_view hostHeader) {
  const auto hp = splitHostPort(hostHeader);
  // A Host that does not split is refused, which includes a bare "localhost" with no port.
  if (!hp) return false;
  return hp->host == kLoopbackAddress || hp->host == kLoopbackName;
}

bool tokenAllowed(const httplib::Request& req, std::string_view token) {
  return constantTimeEqual(req.get_header_value(kTokenHeader), token);
}

void setGuardedHeaders(httplib::Response& res) {
  // Keeps browsers from guessing another content type than the one sent; no-store below keeps
  // answers out of caches.
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Cache-Control", "no-store");
}

void writeForbidden(httplib::Response& res) {
  res.status = kStatusForbidden;
  res.set_content(kForbiddenBody, kPlainText);
}

}  // namespace pemberlox
