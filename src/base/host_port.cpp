/*
 * Cuts an address at its last colon and returns views into the caller's text, so that text must
 * outlive the result; the port may be empty and is not checked for digits.
 */
#include "base/host_port.h"

#include <string>

namespace pemberlox {
namespace {

Error addressError(std::string_view hostPort, std::string_view why) {
  return Error("address " + std::string(hostPort) + ": " + std::string(why));
}

}  // namespace

Result<HostPort> splitHostPort(std::string_view hp) {
  const size_t colon = hp.rfind(':');
  if (colon == std::string_view::npos) return fail(addressError(hp, "missing port in address"));
  std::string_view host;
  // Where a stray "[" or "]" would be out of place.
  size_t openFrom = 0;
  size_t closeFrom = 0;
  // At least the colon is present by now, so front() has a character to read.
  if (hp.front() == '[') {
    const size_t end = hp.find(']');
    if (end == std::string_view::npos) return fail(addressError(hp, "missing ']' in address"));
    // The last colon must directly follow the bracket: in "[::1]:80" both positions are 5, while
    // in "[::1]" the last colon is at 2, inside the host.
    if (end + 1 != colon) {
      const bool colonNext = end + 1 < hp.size() && hp[end + 1] == ':';
      return fail(addressError(hp, colonNext ? "too many colons in address"
                                             : "missing port in address"));
    }
    host = hp.substr(1, end - 1);
    // Both stray-bracket scans below start past the matched pair.
    openFrom = 1;
    closeFrom = end + 1;
  } else {
    host = hp.substr(0, colon);
    if (host.find(':') != std::string_view::npos) {
      return fail(addressError(hp, "too many colons in address"));
    }
  }
  if (hp.find('[', openFrom) != std::string_view::npos) {
    return fail(addressError(hp, "unexpected '[' in address"));
  }
  if (hp.find(']', closeFrom) != std::string_view::npos) {
    return fail(addressError(hp, "unexpected ']' in address"));
  }
  return HostPort{host, hp.substr(colon + 1)};
}

}  // namespace pemberlox
