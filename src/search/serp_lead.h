// toLead: one business of a SerpApi answer as a new `Lead` of the user's
// list, with its Google Maps link. The store adds identity, status and times
// when it takes the lead. Pure function; thread-safe.
#pragma once

#include <string_view>

#include "search/serp_response.h"
#include "store/records.h"

namespace pemberlox {

// The two link forms: by cid on the Google Maps host, else by place id on
// Google's web host. The value goes in as it is, without escaping.
inline constexpr std::string_view kGoogleCidLink = "https://maps.google.com/?cid=";
inline constexpr std::string_view kGooglePlaceLink =
    "https://www.google.com/maps/place/?q=place_id:";

Lead toLead(const serpLocal& local, std::string_view query);

}  // namespace pemberlox
