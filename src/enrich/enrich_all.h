// The enrichment pool: EnrichAll visits the web sites of a search's new leads,
// six at a time, stores what each visit found on its lead and saves the store
// once at the end; a lead whose web site is no site of its own is settled
// without a visit. Progress is reported after each site, one call at a time,
// from the worker threads; the caller's thread waits for the whole run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "enrich/page_client.h"
#include "store/records.h"
#include "store/store.h"

namespace pemberlox {

// Sites visited at once.
inline constexpr int kEnrichWorkers = 6;
// Everything one site may take, all its pages together.
inline constexpr auto kSiteBudget = std::chrono::seconds(30);

// Told after each finished site: sites finished so far (1, 2, ... total) and
// the number of sites to visit.
using ProgressFn = std::function<void(int64_t done, int64_t total)>;

// Settles every lead in `leads` that has a web site, then saves the store once
// at the end, when it stored anything:
// - a web site on a shared host (social networks, directories, site builders)
//   is not visited and counts as visited with nothing found; when it is the
//   business's page on a social network, that page becomes the lead's link
//   for the service (siteAsSocialProfile);
// - every other web site is visited and SetEnrichment stores what it gave,
//   found anything or not. Progress counts these visits only.
// When `ctx` ends, the sites not yet visited are passed over at once, and so
// is a visit that the end cut short with nothing found: their leads stay not
// checked, since nothing was learned about their sites, and progress still
// reaches the total. Gives the result of the save, or nullopt when nothing
// was stored (no lead had a web site, or none was checked), and so nothing
// saved. `client` and `siteBudget` are seams for tests and benchmarks.
std::optional<Status> EnrichAll(const Context& ctx, Store& store, const std::vector<Lead>& leads,
                                const ProgressFn& progress, PageClient& client = pageClient(),
                                Context::Clock::duration siteBudget = kSiteBudget);

}  // namespace pemberlox
