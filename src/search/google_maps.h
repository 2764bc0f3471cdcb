// searchGoogleMaps: one page of Google Maps businesses through SerpApi with
// the user's key, and the continuation that fetches the page after it. The
// key goes only into the request itself: never into the continuation, a log
// line or an error text. Keeps no state between calls; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "search/form_values.h"
#include "search/page.h"

namespace pemberlox {

// Bytes of an answer read; the rest is ignored (a cut answer is not JSON).
inline constexpr size_t kSerpAnswerLimit = 20 * 1024 * 1024;
// A page this full without SerpApi's own next link goes on by itself...
inline constexpr size_t kSerpFullPage = 20;
// ...with `start` moved on by this much...
inline constexpr int64_t kSerpStartStep = 20;
// ...up to this start and no further.
inline constexpr int64_t kSerpLastStart = 100;

// Fails with a user error for every SerpApi problem; a continuation that no
// longer parses gives its parse error as it is (not a user error).
Result<Page> searchGoogleMaps(const Context& ctx, std::string_view key, std::string_view query,
                              std::string_view nextParams);

// The page made of one SerpApi answer: `params` are the parameters the
// request was sent with (the key among them is blanked out of error texts),
// `query` the search text. The part of searchGoogleMaps after the request.
Result<Page> serpPageFromAnswer(int status, std::string_view body, const FormValues& params,
                                std::string_view query);

}  // namespace pemberlox
