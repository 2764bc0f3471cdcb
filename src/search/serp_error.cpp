/*
 * Tries the causes in a fixed order: searches used up, key refused, SerpApi's own message, and
 * last the bare status.
 */
#include "search/serp_error.h"

#include <fmt/format.h>

#include <string>

#include "base/ascii.h"
#include "base/http_status.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

constexpr std::string_view kUsedUp =
    "Your SerpApi searches for this month are used up. They refill on your plan's renewal date, "
    "or you can switch to OpenStreetMap for now.";
constexpr std::string_view kBadKey =
    "SerpApi didn't accept your key. Open Settings and paste it again.";

}  // namespace

Error serpError(std::string_view message, int status) {
  const std::string lower = lowerAscii(message);
  // Either sign is enough, and this test goes first: status 429 with "Invalid API key" is reported
  // as used-up searches.
  if (lower.find("run out of searches") != std::string::npos || status == kStatusTooManyRequests) {
    return Error::user(std::string(kUsedUp));
  }
  if (lower.find("invalid api key") != std::string::npos || status == kStatusUnauthorized) {
    return Error::user(std::string(kBadKey));
  }
  // Uses the original message, since `lower` serves only for matching.
  if (!message.empty()) return Error::user(fmt::format("SerpApi: {}", message));
  return Error::user(
      fmt::format("SerpApi didn't answer (status {}). Try again in a minute.", status));
}

}  // namespace pemberlox
