// The address guard: which IP addresses the page fetcher may connect to. Web
// site addresses come from outside, so loopback, private, link-local and other
// special-purpose ranges that reach the user's own machine or networks are
// refused. Values and pure functions; thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {

// One IPv4 or IPv6 address. IPv4 uses the first four bytes.
struct IpAddress {
  bool v6 = false;
  std::array<uint8_t, 16> bytes{};

  static IpAddress v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  // A literal such as "192.0.2.1" or "2001:db8::1"; nullopt for anything else.
  static std::optional<IpAddress> parse(std::string_view text);
  // "192.0.2.1", "2001:db8::1".
  std::string text() const;
  bool operator==(const IpAddress&) const = default;
};

// True for addresses that must never be dialed: loopback, private, unique-local,
// link-local, unspecified, carrier-grade NAT, multicast, reserved and the other
// special-purpose ranges; IPv6 forms that carry an IPv4 address (mapped,
// compatible, NAT64, 6to4) are judged by that IPv4 address.
bool isRefusedAddress(const IpAddress& addr);

// Whether the page client may connect to an address: true means allowed.
using AddressPolicy = std::function<bool(const IpAddress&)>;

// The policy of the program's page client: everything but the refused ranges.
AddressPolicy guardedPolicy();

}  // namespace pemberlox
