// The endpoints of the lead list and the search history: list the leads, list
// the searches, change one lead, delete one lead. They work on the store's
// copies and run on any connection thread; the store's lock orders them.
#pragma once

#include <httplib.h>

#include "api/app.h"
#include "api/routes.h"

namespace pemberlox {

// GET /api/leads: every lead, latest found first; [] when there are none.
void handleLeads(App& app, const httplib::Request& req, httplib::Response& res,
                 const PathParams& params);

// GET /api/searches: every search record without its pending leads, latest run first.
void handleSearches(App& app, const httplib::Request& req, httplib::Response& res,
                    const PathParams& params);

// PATCH /api/leads/{id}: applies a LeadPatch and answers the changed lead;
// 400 for a body that does not decode, an unknown status or an unknown lead,
// 500 for a failed save (the change stays in memory for the next save).
void handlePatchLead(App& app, const httplib::Request& req, httplib::Response& res,
                     const PathParams& params);

// DELETE /api/leads/{id}: deletes the lead for good and answers {"ok":true};
// 404 for an unknown lead, 500 for a failed save (the deletion stands in
// memory and is written by the next save).
void handleDeleteLead(App& app, const httplib::Request& req, httplib::Response& res,
                      const PathParams& params);

}  // namespace pemberlox
