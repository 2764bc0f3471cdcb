#include "base/host_port.h"

#include <string>

namespace pemberlox {
namespace {

Error addressError(std::string_view hostPort, std::string_view why) {
  return Error("address " + std::string(hostPort) + ": " + std::string(why));
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view hostPort) {
  const size_t colon = hostPort.rfind(':');
  if (colon == std::string_view::npos)
    return fail(addressError(hostPort, "missing port in address"));
  std::string_view host;
  // Where a stray "[" or "]" would be out of place.
  size_t openFrom = 0;
  size_t closeFrom = 0;
  if (hostPort.front() == '[') {
    const size_t end = hostPort.find(']');
    if (end == std::string_view::npos)
      return fail(addressError(hostPort, "missing ']' in address"));
    if (end + 1 != colon) {
      const bool colonNext = end + 1 < hostPort.size() && hostPort[end + 1] == ':';
      return fail(addressError(
          hostPort, colonNext ? "too many colons in address" : "missing port in address"));
    }
    host = hostPort.substr(1, end - 1);
    openFrom = 1;
    closeFrom = end + 1;
  } else {
    host = hostPort.substr(0, colon);
    if (host.find(':') != std::string_view::npos) {
      return fail(addressError(hostPort, "too many colons in address"));
    }
  }
  if (hostPort.find('[', openFrom) != std::string_view::npos) {
    return fail(addressError(hostPort, "unexpected '[' in address"));
  }
  if (hostPort.find(']', closeFrom) != std::string_view::npos) {
    return fail(addressError(hostPort, "unexpected ']' in address"));
  }
  return HostPort{host, hostPort.substr(colon + 1)};
}

}  // namespace pemberlox
