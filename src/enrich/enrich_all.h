// The enrichment pool: EnrichAll visits the web sites of a search's new leads,
// six at a time, stores what each visit found on its lead and saves the store
// once at the end. Progress is reported after each site, one call at a time,
// from the worker threads; the caller's thread waits for the whole run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/context.h"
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

// Visits the site of every lead in `leads` whose web site is not on a shared
// host (social networks, directories, site builders), calls SetEnrichment for
// each visited lead, found anything or not, and saves the store once at the
// end. With no site to visit it returns at once: no progress, no save. When
// `ctx` ends, the remaining sites are still passed through (their pages fail
// at once), so every chosen lead is marked enriched and progress reaches the
// total. `client` and `siteBudget` are seams for tests and benchmarks.
void EnrichAll(const Context& ctx, Store& store, const std::vector<Lead>& leads,
               const ProgressFn& progress, PageClient& client = pageClient(),
               Context::Clock::duration siteBudget = kSiteBudget);

}  // namespace pemberlox
