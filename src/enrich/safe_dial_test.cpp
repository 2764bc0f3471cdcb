/*
 * Checks that a host and port are accepted or refused before a connection, and that a lookup on a
 * helper thread can be abandoned, capped and resumed. The address tests feed canned answers
 * through a fake resolver, so the real system lookup runs just for localhost. The threading tests
 * use lookups that spin on a shared release flag, which lets a test decide when a stuck helper may
 * finish. That flag is set last or near the end, since helpers must still be hanging while
 * timeouts, cancellation and the cap are checked.
 */
#include "enrich/safe_dial.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace pemberlox {
namespace {

// Each text must be a valid IP literal, because the parse result is dereferenced unchecked. Order
// is kept, and the tests on the first address rely on it.
std::vector<IpAddress> ips(std::initializer_list<const char*> texts) {
  std::vector<IpAddress> out;
  for (const char* t : texts) out.push_back(*IpAddress::parse(t));
  return out;
}

// A resolver with fixed answers that counts its calls.
struct FakeResolver {
  std::map<std::string, std::vector<IpAddress>> answers;
  // Held by pointer so that calls made through a resolver from get() show up in this object
  // afterwards.
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

  // The answers are copied here, so they must be filled in before get(); later changes don't reach
  // a resolver already made.
  Resolver get() const {
    return [answers = answers, calls = calls](
               const Context&, const std::string& host) -> Result<std::vector<IpAddress>> {
      ++*calls;
      auto it = answers.find(host);
      // An unknown name is an error, while a name mapped to an empty list succeeds with no
      // addresses; safeDial has a separate branch for each.
      if (it == answers.end()) return fail("lookup " + host + ": no such host");
      return it->second;
    };
  }
};

TEST(SafeDialTest, RefusesANameWhenAnyOfItsAddressesIsRefused) {
  FakeResolver fake;
  // The refused address stands second in one answer and first in another, so a check of the front
  // address alone would let public-first.test through.
  fake.answers = {{"public-first.test", ips({"203.0.113.7", "127.0.0.1"})},
                  {"private-first.test", ips({"192.168.1.1", "203.0.113.7"})},
                  {"v6-private.test", ips({"203.0.113.7", "fd00::1"})},
                  {"mapped.test", ips({"::ffff:10.0.0.5"})}};
  const auto policy = guardedPolicy();
  for (const char* host :
       {"public-first.test", "private-first.test", "v6-private.test", "mapped.test"}) {
    auto r = safeDial(Context::background(), std::string(host) + ":80", policy, fake.get());
    ASSERT_FALSE(r) << host;
    EXPECT_EQ(r.error().text(), "blocked private address") << host;
  }
}

TEST(SafeDialTest, IpLiteralsAreJudgedWithoutTheResolver) {
  FakeResolver fake;
  const auto policy = guardedPolicy();
  for (const char* addr :
       {"10.0.0.5:80", "127.0.0.1:443", "[::1]:80", "[::ffff:127.0.0.1]:80", "0.0.0.0:80"}) {
    auto r = safeDial(Context::background(), addr, policy, fake.get());
    ASSERT_FALSE(r) << addr;
    EXPECT_EQ(r.error().text(), "blocked private address") << addr;
  }
  auto ok = safeDial(Context::background(), "[2001:db8::5]:443", policy, fake.get());
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->address, *IpAddress::parse("2001:db8::5"));
  EXPECT_EQ(ok->port, 443);
  // Covers the refused literals and the accepted one, as they share this fake.
  EXPECT_EQ(*fake.calls, 0);
}

TEST(SafeDialTest, PinsTheFirstCheckedAddress) {
  FakeResolver fake;
  fake.answers = {{"shop.test", ips({"2001:db8::1", "203.0.113.9"})}};
  auto r = safeDial(Context::background(), "shop.test:443", guardedPolicy(), fake.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->host, "shop.test");
  EXPECT_EQ(r->port, 443);
  // Both addresses pass the policy, so the resolver's order decides and IPv4 gets no preference.
  EXPECT_EQ(r->address, *IpAddress::parse("2001:db8::1"));
  EXPECT_EQ(*fake.calls, 1);
}

TEST(SafeDialTest, FailsOnBadAddressesAndEmptyOrFailedResolution) {
  FakeResolver fake;
  fake.answers = {{"empty.test", {}}};
  const auto policy = guardedPolicy();
  // 70000 parses as a number but exceeds 65535; empty.test yields an empty list and unknown.test
  // an error from the fake.
  for (const char* bad : {"shop.test", "shop.test:http", "shop.test:70000", "shop.test:", ":80",
                          "empty.test:80", "unknown.test:80"}) {
    auto r = safeDial(Context::background(), bad, policy, fake.get());
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().text(), "blocked private address") << bad;
  }
}

TEST(SafeDialTest, PolicyDecides) {
  // A test's own server on 127.0.0.1 gets through a policy that allows it.
  auto allowLoopbackOne = [](const IpAddress& a) {
    return a == IpAddress::v4(127, 0, 0, 1) || !isRefusedAddress(a);
  };
  EXPECT_TRUE(
      safeDial(Context::background(), "127.0.0.1:8080", allowLoopbackOne, FakeResolver{}.get()));
  EXPECT_FALSE(
      safeDial(Context::background(), "127.0.0.2:8080", allowLoopbackOne, FakeResolver{}.get()));
}

TEST(SafeDialTest, SystemResolverFindsLocalhostAndTheGuardRefusesIt) {
  auto r = systemResolver()(Context::background(), "localhost");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_FALSE(r->empty());
  // The machine may list IPv4 loopback, IPv6 loopback or both, so each answer is checked instead
  // of a fixed list.
  for (const IpAddress& a : *r) EXPECT_TRUE(isRefusedAddress(a)) << a.text();

  auto dial = safeDial(Context::background(), "localhost:80", guardedPolicy(), systemResolver());
  ASSERT_FALSE(dial);
  EXPECT_EQ(dial.error().text(), "blocked private address");
}

TEST(SafeDialTest, ResolutionIsAbandonedWhenTheContextEnds) {
  // A lookup that hangs, as getaddrinfo does with an unresponsive name server.
  auto release = std::make_shared<std::atomic<bool>>(false);
  // The flag is captured by shared pointer because the helper threads may still read it after the
  // test has returned.
  auto hanging = resolveOffThread([release](const std::string&) -> Result<std::vector<IpAddress>> {
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ips({"127.0.0.1"});
  });

  auto start = std::chrono::steady_clock::now();
  auto r = hanging(Context::background().withTimeout(std::chrono::milliseconds(100)), "slow.test");
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "context deadline exceeded");
  // The wait looks at the context about every 10 ms, so it should end soon after 100 ms; the rest
  // is slack for a busy machine.
  EXPECT_LT(took, std::chrono::milliseconds(600));

  auto ctx = Context::background().withCancel();
  std::thread canceller([ctx] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ctx.cancel();
  });
  r = hanging(ctx, "slow.test");
  // Joined before the assertions: a failed ASSERT returns at once, and destroying a joinable
  // thread ends the process.
  canceller.join();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "context canceled");
  *release = true;  // the abandoned threads finish on their own
}

TEST(SafeDialTest, ResolutionOffThreadPassesTheAnswerOn) {
  auto quick = resolveOffThread([](const std::string& host) -> Result<std::vector<IpAddress>> {
    if (host == "none.test") return fail("lookup none.test: no such host");
    return ips({"203.0.113.1", "2001:db8::2"});
  });
  EXPECT_EQ(quick(Context::background(), "shop.test"), ips({"203.0.113.1", "2001:db8::2"}));
  EXPECT_EQ(quick(Context::background(), "none.test").error().text(),
            "lookup none.test: no such host");
}

// Abandoned lookups still hold their threads until the name server answers;
// past the cap a lookup fails at once instead of starting another, and once
// the stuck ones finish, lookups run again.
TEST(SafeDialTest, LookupsInFlightAreCapped) {
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto started = std::make_shared<std::atomic<int>>(0);
  auto hanging = resolveOffThread(
      [release, started](const std::string&) -> Result<std::vector<IpAddress>> {
        ++*started;
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ips({"203.0.113.1"});
      },
      /*maxInFlight=*/2);
  // Each call gives up after 30 ms but its helper keeps its slot, so the in-flight count stands at
  // 2 after the loop.
  for (int i = 0; i < 2; ++i) {
    auto r = hanging(Context::background().withTimeout(std::chrono::milliseconds(30)), "a.test");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "context deadline exceeded");
  }
  const auto t0 = std::chrono::steady_clock::now();
  // The count read is 2, which is not below the cap of 2, so the call fails before making a
  // thread. With no deadline on this context, a lookup that did start would block here for good.
  auto refused = hanging(Context::background(), "b.test");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "lookup b.test: too many lookups in flight");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_EQ(started->load(), 2);

  *release = true;
  // Starts as a failure so that the loop runs at least once.
  Result<std::vector<IpAddress>> again = fail("not tried");
  // Slots are freed a little after the release, so early tries may still be refused; 200 tries of
  // 10 ms allow about two seconds.
  for (int i = 0; i < 200 && !again; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    again = hanging(Context::background(), "b.test");
  }
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, ips({"203.0.113.1"}));
}

}  // namespace
}  // namespace pemberlox
