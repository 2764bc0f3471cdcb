// The interface's start-up data and the settings view's endpoints: GET
// /api/bootstrap, PUT /api/settings and GET /api/usage. Settings reach the
// interface only as publicSettings, so the SerpApi key never leaves the
// program through them. They run on any connection thread: settings are read
// and changed under the store lock, the usage cache under app.usageMu (taken
// before the store lock, never inside it).
#pragma once

#include <httplib.h>

#include <chrono>

#include "api/app.h"
#include "api/routes.h"
#include "base/json_writer.h"
#include "search/serp_usage.h"

namespace pemberlox {

// A usage younger than this is answered from the cache.
inline constexpr std::chrono::seconds kUsageCacheAge{30};
// How long a usage request waits for SerpApi.
inline constexpr std::chrono::seconds kUsageTimeout{15};

// GET /api/bootstrap: {"version","settings","statuses","dataDir","downloadsDir","desktop"}.
void handleBootstrap(App& app, const httplib::Request& req, httplib::Response& res,
                     const PathParams& params);

// PUT /api/settings: applies the keys present and answers publicSettings; 400
// for a body that does not decode or refused templates (then nothing changes),
// 500 when the data file cannot be saved (the change stays in memory). A
// request carrying "serpApiKey" empties the usage cache, saved or not.
void handlePutSettings(App& app, const httplib::Request& req, httplib::Response& res,
                       const PathParams& params);

// GET /api/usage[?fresh=1]: the SerpApi account's usage, from the cache when
// it is younger than kUsageCacheAge and `fresh` is empty; 400 with the user
// error's sentence when it cannot be read. Failures are not cached.
void handleUsage(App& app, const httplib::Request& req, httplib::Response& res,
                 const PathParams& params);

// {"left","total","used","plan","checkedAt"}
void writeJSONValue(JsonWriter& w, const Usage& u);

}  // namespace pemberlox
