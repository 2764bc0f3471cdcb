// The sales pipeline a lead moves through, in the order the interface offers
// it. A lead's status is always exactly one of these texts (case and blanks
// matter). Fixed table; thread-safe.
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace pemberlox {

inline constexpr std::array<std::string_view, 7> leadStatuses = {
    "New", "Contacted", "Replied", "Demo booked", "Trial", "Customer", "Not interested",
};

// The status of a lead just added, and of one not yet written to.
inline constexpr std::string_view kStatusNew = leadStatuses[0];
inline constexpr std::string_view kStatusContacted = leadStatuses[1];

inline bool isLeadStatus(std::string_view s) {
  return std::find(leadStatuses.begin(), leadStatuses.end(), s) != leadStatuses.end();
}

}  // namespace pemberlox
