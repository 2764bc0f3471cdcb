// "host:port" as network addresses and Host headers write it: a host name or
// IPv4 address, or an IPv6 address in square brackets, then a colon and the
// port. Pure functions; thread-safe.
#pragma once

#include <string_view>

#include "base/error.h"

namespace pemberlox {

// The two halves of a "host:port" text, viewing into it; the host without
// its brackets.
struct HostPort {
  std::string_view host;
  std::string_view port;
};

// Splits "host:port" or "[v6 host]:port". Fails on a text with no port, a
// colon in an unbracketed host, or a bracket out of place; the error text
// names the address ("address example.com: missing port in address").
Result<HostPort> splitHostPort(std::string_view hostPort);

}  // namespace pemberlox
