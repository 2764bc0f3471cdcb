// Ranking of OpenStreetMap leads: a lead scores one point per match of the
// keyword stems in its name and category (case-insensitive, matches not
// overlapping) and one each for a website and a phone number; the best come
// first and equal scores keep the directory's order. Pure functions;
// thread-safe (a compiled RE2 may be shared).
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace pemberlox {

// The case-insensitive pattern of a keyword alternation ("hair|salon"; stems
// hold a-z and 0-9 only, so it is a valid pattern as it is).
std::unique_ptr<RE2> keywordMatcher(std::string_view alternation);

// The score of a lead with these fields. `scratch` is a buffer the caller
// may reuse from one lead to the next.
int leadScore(std::string_view name, std::string_view category, bool hasWebsite, bool hasPhone,
              const RE2& keywords, std::string& scratch);
int leadScore(const Lead& lead, const RE2& keywords);

// The positions of `scores` from the highest score to the lowest, equal
// scores in their order.
std::vector<size_t> rankOrder(const std::vector<int>& scores);

}  // namespace pemberlox
