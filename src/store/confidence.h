// Contact confidence: how sure the program is about a lead's contact person,
// "high", "low", or empty when there is no contact name. The store keeps every
// lead's confidence normalised. Pure functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "store/records.h"

namespace pemberlox {

inline constexpr std::string_view kConfidenceHigh = "high";
inline constexpr std::string_view kConfidenceLow = "low";
// The contact source of a person typed in by the user or imported.
inline constexpr std::string_view kContactSourceManual = "manual";

// The confidence of a person found by the person finder: empty without a
// person or a name, "high" with a job title, "low" without one.
std::string foundConfidence(const Person* p);

// The confidence a lead should carry: empty without a contact name, a valid
// stored value kept, "high" for a contact typed in by the user, otherwise
// judged by the presence of a job title.
std::string normConfidence(const Lead& l);

}  // namespace pemberlox
