#include "enrich/address_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace pemberlox {
namespace {

TEST(AddressGuardTest, RefusesRangesThatReachTheUsersMachineOrNetworks) {
  const char* refused[] = {
      // loopback, private, link-local, unspecified
      "127.0.0.1", "127.255.255.254", "10.0.0.5", "10.255.255.255", "172.16.0.1", "172.31.255.255",
      "192.168.1.1", "169.254.169.254", "0.0.0.0", "::", "::1", "fc00::1", "fdff:ffff::1",
      "fe80::1", "febf::1",
      // the rest of "this network", carrier-grade NAT, special-purpose, benchmarking
      "0.1.2.3", "100.64.0.1", "100.127.255.255", "192.0.0.8", "192.88.99.1", "198.18.0.1",
      "198.19.255.255",
      // multicast, reserved and broadcast
      "224.0.0.1", "239.255.255.250", "240.0.0.1", "255.255.255.255", "ff02::1", "ff0e::1",
      // IPv6 discard, Teredo, old site-local
      "100::1", "2001:0:4136:e378::1", "fec0::1", "feff::1",
      // IPv6 forms that carry a refused IPv4 address
      "::ffff:127.0.0.1", "::ffff:10.0.0.5", "::ffff:192.168.1.1", "::127.0.0.1", "64:ff9b::a00:5",
      "64:ff9b::7f00:1", "2002:c0a8:101::1", "2002:7f00:1::"};
  for (const char* text : refused) {
    auto ip = IpAddress::parse(text);
    ASSERT_TRUE(ip) << text;
    EXPECT_TRUE(isRefusedAddress(*ip)) << text;
  }
}

TEST(AddressGuardTest, AllowsPublicAndDocumentationAddresses) {
  const char* allowed[] = {
      "8.8.8.8", "1.1.1.1", "93.184.216.34", "9.255.255.255", "11.0.0.0", "100.63.255.255",
      "100.128.0.0", "126.255.255.255", "128.0.0.1", "169.253.255.255", "172.15.255.255",
      "172.32.0.0", "192.0.1.0", "192.88.98.255", "192.167.255.255", "198.17.255.255", "198.20.0.0",
      "223.255.255.255",
      // documentation ranges: nothing of the user's lives there
      "192.0.2.1", "198.51.100.7", "203.0.113.10", "2001:db8::1",
      // public IPv6, and IPv6 forms that carry a public IPv4 address
      "2606:4700:4700::1111", "2a00:1450:4001::1", "fbff::1", "fe7f::1", "101::1", "2001:1::1",
      "::ffff:8.8.8.8", "64:ff9b::808:808", "2002:808:808::1", "::8.8.8.8"};
  for (const char* text : allowed) {
    auto ip = IpAddress::parse(text);
    ASSERT_TRUE(ip) << text;
    EXPECT_FALSE(isRefusedAddress(*ip)) << text;
  }
}

TEST(AddressGuardTest, ParsesAndWritesLiterals) {
  EXPECT_EQ(IpAddress::parse("192.0.2.1"), IpAddress::v4(192, 0, 2, 1));
  EXPECT_EQ(IpAddress::parse("2001:DB8::1")->text(), "2001:db8::1");
  EXPECT_TRUE(IpAddress::parse("::1")->v6);
  for (const char* bad : {"", "example.com", "[::1]", "1.2.3", "1.2.3.4.5", "256.0.0.1", "::1%lo"})
    EXPECT_FALSE(IpAddress::parse(bad)) << bad;
}

TEST(AddressGuardTest, GuardedPolicyIsTheGuard) {
  auto policy = guardedPolicy();
  EXPECT_FALSE(policy(*IpAddress::parse("127.0.0.1")));
  EXPECT_FALSE(policy(*IpAddress::parse("::ffff:192.168.0.1")));
  EXPECT_TRUE(policy(*IpAddress::parse("203.0.113.5")));
}

}  // namespace
}  // namespace pemberlox
