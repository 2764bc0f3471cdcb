#include "enrich/address_guard.h"

#include <arpa/inet.h>

#include <cstring>

namespace pemberlox {
namespace {

struct Range {
  std::array<uint8_t, 16> prefix;
  int bits;
};

// IPv4 ranges that reach the user's machine or networks, or nothing at all.
// The documentation ranges (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24) are
// left out on purpose: nothing of the user's lives there.
constexpr Range kRefusedV4[] = {
    {{0, 0, 0, 0}, 8},       // "this network"; 0.0.0.0 reaches loopback on Linux
    {{10, 0, 0, 0}, 8},      // private
    {{100, 64, 0, 0}, 10},   // carrier-grade NAT, also mesh VPNs of the user's own devices
    {{127, 0, 0, 0}, 8},     // loopback
    {{169, 254, 0, 0}, 16},  // link-local
    {{172, 16, 0, 0}, 12},   // private
    {{192, 0, 0, 0}, 24},    // IETF protocol assignments
    {{192, 88, 99, 0}, 24},  // 6to4 relay anycast
    {{192, 168, 0, 0}, 16},  // private
    {{198, 18, 0, 0}, 15},   // benchmarking
    {{224, 0, 0, 0}, 4},     // multicast
    {{240, 0, 0, 0}, 4},     // reserved, with the broadcast address 255.255.255.255
};

constexpr Range kRefusedV6[] = {
    {{0x01, 0x00, 0, 0, 0, 0, 0, 0}, 64},  // discard-only 100::/64
    {{0x20, 0x01, 0x00, 0x00}, 32},        // Teredo 2001::/32
    {{0xfc}, 7},                           // unique-local fc00::/7
    {{0xfe, 0x80}, 10},                    // link-local fe80::/10
    {{0xfe, 0xc0}, 10},                    // deprecated site-local fec0::/10
    {{0xff}, 8},                           // multicast ff00::/8
};

// IPv6 forms that carry an IPv4 address, with the offset of those four bytes.
struct Carrier {
  Range range;
  int v4Offset;
};
constexpr Carrier kCarriers[] = {
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96}, 12},        // IPv4-mapped ::ffff:0:0/96
    {{{}, 96}, 12},                                                // IPv4-compatible ::/96
    {{{0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0}, 96}, 12},  // NAT64 64:ff9b::/96
    {{{0x20, 0x02}, 16}, 2},                                       // 6to4 2002::/16
};

bool inRange(const std::array<uint8_t, 16>& addr, const Range& r) {
  int full = r.bits / 8, rest = r.bits % 8;
  if (std::memcmp(addr.data(), r.prefix.data(), full) != 0) return false;
  if (rest == 0) return true;
  uint8_t mask = static_cast<uint8_t>(0xff << (8 - rest));
  return (addr[full] & mask) == (r.prefix[full] & mask);
}

bool refusedV4(const std::array<uint8_t, 16>& addr) {
  for (const Range& r : kRefusedV4)
    if (inRange(addr, r)) return true;
  return false;
}

}  // namespace

IpAddress IpAddress::v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  IpAddress ip;
  ip.bytes[0] = a, ip.bytes[1] = b, ip.bytes[2] = c, ip.bytes[3] = d;
  return ip;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  char buf[INET6_ADDRSTRLEN + 1];
  if (text.size() >= sizeof buf) return std::nullopt;
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  IpAddress ip;
  if (inet_pton(AF_INET, buf, ip.bytes.data()) == 1) return ip;
  ip.v6 = true;
  if (inet_pton(AF_INET6, buf, ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

std::string IpAddress::text() const {
  char buf[INET6_ADDRSTRLEN];
  if (!inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), buf, sizeof buf)) return {};
  return buf;
}

bool isRefusedAddress(const IpAddress& addr) {
  if (!addr.v6) return refusedV4(addr.bytes);
  for (const Carrier& c : kCarriers) {
    if (inRange(addr.bytes, c.range)) {
      std::array<uint8_t, 16> v4{};
      std::memcpy(v4.data(), addr.bytes.data() + c.v4Offset, 4);
      return refusedV4(v4);
    }
  }
  for (const Range& r : kRefusedV6)
    if (inRange(addr.bytes, r)) return true;
  return false;
}

AddressPolicy guardedPolicy() {
  return [](const IpAddress& addr) { return !isRefusedAddress(addr); };
}

}  // namespace pemberlox
