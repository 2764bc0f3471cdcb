// safeDial: the connection check of the page client. It resolves a host under
// the caller's context, refuses the whole name when any of its addresses is
// refused by the policy, and names the one checked address the connection must
// go to, so a name whose answer changes between the check and the connection
// cannot get through. Thread-safe; keeps no state between calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "enrich/address_guard.h"

namespace pemberlox {

// The error text of a refused address.
inline constexpr std::string_view kBlockedAddressText = "blocked private address";

// Turns a host name into its IPv4 and IPv6 addresses, in the order to try them.
// Must give up when the context ends.
using Resolver = std::function<Result<std::vector<IpAddress>>(const Context&, const std::string&)>;

// A lookup that blocks until it is done, as getaddrinfo does.
using BlockingLookup = std::function<Result<std::vector<IpAddress>>(const std::string&)>;

// Lookups on helper threads at most, abandoned ones included: a name server
// that never answers cannot make cancelled visits pile up threads without end.
inline constexpr size_t kMaxLookupsInFlight = 16;

// A resolver that runs `lookup` on a helper thread and stops waiting for it
// when the context ends: the thread finishes on its own and its answer is
// dropped. While `maxInFlight` helper threads still run, a further lookup
// fails at once.
Resolver resolveOffThread(BlockingLookup lookup, size_t maxInFlight = kMaxLookupsInFlight);

// The system resolver: getaddrinfo for IPv4 and IPv6, through resolveOffThread.
Resolver systemResolver();

// Where a connection may go: the host and port it was asked for and the
// checked address to connect to.
struct DialTarget {
  std::string host;
  uint16_t port = 0;
  IpAddress address;
};

// Checks `hostPort` ("example.com:443", "[2001:db8::1]:80") before a connection:
// resolves the host (an IP literal stands for itself), fails with "blocked
// private address" when the policy refuses any of its addresses, and otherwise
// returns the first one. A name with no address fails too.
Result<DialTarget> safeDial(const Context& ctx, std::string_view hostPort,
                            const AddressPolicy& policy, const Resolver& resolver);

}  // namespace pemberlox
