/*
 * Checks which Host values pass the host guard.
 */
#include "api/guards.h"

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

TEST(HostAllowedTest, OnlyTheLoopbackNamesByteForByte) {
  EXPECT_TRUE(hostAllowed("127.0.0.1:1"));
  EXPECT_TRUE(hostAllowed("localhost:47818"));
  // An empty port passes, as only the host part is compared.
  EXPECT_TRUE(hostAllowed("localhost:"));
  // Near misses: no port, other letter case, another spelling of the address, IPv6, a trailing
  // dot, a leading blank.
  for (std::string_view h : {"localhost", "127.0.0.1", "LocalHost:1", "127.0.0.01:1", "[::1]:1",
                             "localhost.:1", " localhost:1", ""}) {
    EXPECT_FALSE(hostAllowed(h)) << h;
  }
}

}  // namespace
}  // namespace pemberlox
