// serpUsage: the SerpApi account's monthly allowance and use, for the
// settings view. Keeps no state between calls; thread-safe. The key goes only
// into the request, never into an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace pemberlox {

// Bytes of the account answer read.
inline constexpr size_t kSerpAccountLimit = 1024 * 1024;

// The account figures as the interface shows them (JSON keys "left",
// "total", "used", "plan", "checkedAt").
struct Usage {
  int64_t left = 0;   // searches still available
  int64_t total = 0;  // searches per month in the plan
  int64_t used = 0;   // searches used this month
  std::string planName;
  // When the figures were fetched: local time, RFC 3339, whole seconds.
  std::string checkedAt;
};

// Fails with a user error: "No SerpApi key saved yet." for an empty key,
// otherwise the unreachable sentence or serpError's.
Result<Usage> serpUsage(const Context& ctx, std::string_view key);

// The Usage of one account answer; the part of serpUsage after the request.
// `key` is the key asked with, blanked out of any error text.
Result<Usage> usageFromAnswer(int status, std::string_view body, std::string_view key);

}  // namespace pemberlox
