#include "enrich/safe_dial.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/host_port.h"

namespace pemberlox {
namespace {

// How often a wait for the resolver looks at the caller's context.
constexpr auto kResolveWaitSlice = std::chrono::milliseconds(10);

Result<std::vector<IpAddress>> lookup(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;  // IPv4 and IPv6 alike
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
  if (rc != 0) return fail("lookup " + host + ": " + gai_strerror(rc));
  std::vector<IpAddress> out;
  for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
    IpAddress ip;
    if (ai->ai_family == AF_INET) {
      auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
      std::memcpy(ip.bytes.data(), &sin->sin_addr, 4);
    } else if (ai->ai_family == AF_INET6) {
      auto* sin6 = reinterpret_cast<const sockaddr_in6*>(ai->ai_addr);
      ip.v6 = true;
      std::memcpy(ip.bytes.data(), &sin6->sin6_addr, 16);
    } else {
      continue;
    }
    out.push_back(ip);
  }
  freeaddrinfo(res);
  return out;
}

// What the helper thread hands back; shared so that an abandoned lookup can
// still finish and write into it after the caller has gone.
struct PendingLookup {
  std::mutex mu;
  std::condition_variable cv;
  bool finished = false;
  Result<std::vector<IpAddress>> result = std::vector<IpAddress>{};
};

}  // namespace

Resolver resolveOffThread(BlockingLookup lookup, size_t maxInFlight) {
  // Counts the helper threads still running, abandoned ones included; shared
  // with them because they may outlive the caller and the resolver both.
  auto inFlight = std::make_shared<std::atomic<size_t>>(0);
  return [lookup = std::move(lookup), inFlight, maxInFlight](
             const Context& ctx, const std::string& host) -> Result<std::vector<IpAddress>> {
    if (ctx.done()) return fail(ctx.err());
    if (inFlight->fetch_add(1) >= maxInFlight) {
      inFlight->fetch_sub(1);
      return fail("lookup " + host + ": too many lookups in flight");
    }
    auto pending = std::make_shared<PendingLookup>();
    try {
      std::thread([pending, host, lookup, inFlight] {
        auto r = lookup(host);
        {
          std::lock_guard lock(pending->mu);
          pending->result = std::move(r);
          pending->finished = true;
        }
        pending->cv.notify_all();
        inFlight->fetch_sub(1);
      }).detach();
    } catch (const std::system_error&) {
      inFlight->fetch_sub(1);
      return fail("lookup " + host + ": no thread for the lookup");
    }
    std::unique_lock lock(pending->mu);
    while (!pending->finished) {
      if (ctx.done()) return fail(ctx.err());
      pending->cv.wait_for(lock, kResolveWaitSlice);
    }
    return pending->result;
  };
}

Resolver systemResolver() {
  return resolveOffThread(lookup);
}

Result<DialTarget> safeDial(const Context& ctx, std::string_view hostPort,
                            const AddressPolicy& policy, const Resolver& resolver) {
  auto parts = splitHostPort(hostPort);
  if (!parts) return fail(parts.error());
  const std::string host(parts->host);
  const std::string_view portText = parts->port;
  unsigned port = 0;
  auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
      port > 65535) {
    return fail("address " + std::string(hostPort) + ": invalid port");
  }
  if (host.empty()) return fail("address " + std::string(hostPort) + ": missing host");

  std::vector<IpAddress> addrs;
  if (auto literal = IpAddress::parse(host)) {
    addrs.push_back(*literal);
  } else {
    auto resolved = resolver(ctx, host);
    if (!resolved) return fail(resolved.error());
    addrs = std::move(*resolved);
  }
  if (addrs.empty()) return fail("lookup " + host + ": no addresses");
  // Every address counts, not only the one we would use: a name that mixes a
  // public address with a private one is not a public web site.
  for (const IpAddress& a : addrs)
    if (!policy(a)) return fail(std::string(kBlockedAddressText));
  return DialTarget{host, static_cast<uint16_t>(port), addrs.front()};
}

}  // namespace pemberlox
