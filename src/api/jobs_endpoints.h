// The two endpoints of search jobs: start one, and report on one with the
// leads it has found so far. They run on any connection thread and reach the
// jobs only through the App's JobRunner, which hands out copies.
#pragma once

#include <httplib.h>

#include <string_view>

#include "api/app.h"
#include "api/routes.h"

namespace pemberlox {

inline constexpr std::string_view kJobGoneMessage = "That search isn't running anymore.";

// POST /api/search: {"query", "source", "count"} (missing keys are empty or
// 0) starts a job and answers it; 400 for a body that does not decode, 409
// with the refusal's sentence when the job cannot start.
void handleSearch(App& app, const httplib::Request& req, httplib::Response& res,
                  const PathParams& params);

// GET /api/jobs/{id}: {"job": the job, "leads": its leads as stored now, in
// the order found, deleted ones left out}; 404 for an unknown job.
void handleJob(App& app, const httplib::Request& req, httplib::Response& res,
               const PathParams& params);

}  // namespace pemberlox
