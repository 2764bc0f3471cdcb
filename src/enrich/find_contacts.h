// One site visit: FindContacts reads a business's home page, up to two pages
// that may say who runs it and, while no e-mail address has turned up, its
// contact pages, and returns the addresses, social links and contact person
// found there. Only the home page's links are followed. A page that cannot be
// read is skipped; only a home page that cannot be read ends the visit early.
// Thread-safe: each call keeps its own state and shares only the page client.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "enrich/page_client.h"
#include "store/records.h"

namespace pemberlox {

// Put in front of a web site entry written without a scheme.
inline constexpr std::string_view kDefaultScheme = "https://";
// About pages visited per site, best ranked first.
inline constexpr size_t kAboutPagesPerSite = 2;
// Contact pages read successfully per site, at most.
inline constexpr int kContactPagesPerSite = 2;
// E-mail addresses kept per site, own-domain ones first.
inline constexpr size_t kEmailsPerSite = 4;
// Tried when the home page links to no about page.
inline constexpr std::string_view kFallbackAboutPath = "/about";
// Tried, in this order, when the home page links to no contact page.
inline constexpr std::array<std::string_view, 2> kFallbackContactPaths = {"/contact",
                                                                          "/contact-us"};

// What one site visit found. All empty when the home page could not be read.
struct SiteContacts {
  // At most kEmailsPerSite cleaned addresses, those at the site's own domain first.
  std::vector<std::string> emails;
  // Service key ("facebook", "x", ...) to profile link; the first page that
  // named a service wins.
  std::map<std::string, std::string> socials;
  std::optional<Person> person;
};

// How promising a link is as a page about the people behind a business:
// 0 (team, owner, meet, leadership, founder), 1 (about), 2 (story, who) or 3.
// Lower ranks are visited first.
int aboutRank(std::string_view link);

// Visits the web site `website` (as stored on the lead) of the business `name`
// within `ctx`, reading pages through `client`.
SiteContacts FindContacts(const Context& ctx, std::string_view name, std::string_view website,
                          PageClient& client = pageClient());

}  // namespace pemberlox
