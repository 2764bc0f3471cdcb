// searchOSM: the free directory source. Splits the search into a kind of
// business and a place, geocodes the place with Nominatim, asks Overpass once
// for matching named businesses there and returns them all as one page, best
// matches first. Keeps no state between calls; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "search/page.h"
#include "store/records.h"

namespace pemberlox {

// Bytes of the answers read; the rest is ignored.
inline constexpr size_t kNominatimAnswerLimit = 2 * 1024 * 1024;
inline constexpr size_t kOverpassAnswerLimit = 30 * 1024 * 1024;

// Every failure is a user error. The page has no continuation and costs no
// SerpApi search.
Result<Page> searchOSM(const Context& ctx, std::string_view query);

// The ranked leads of one Overpass answer; the part of searchOSM after the
// Overpass request. `query` is the search text, `alternation` the stems
// joined with "|".
Result<std::vector<Lead>> osmLeadsFromAnswer(int status, std::string_view body,
                                             std::string_view query, std::string_view alternation);

}  // namespace pemberlox
