// The frame's own endpoints: ping, by which a second copy of the program
// recognises this one, and quit, which ends the run shortly after answering.
// Thread-safe; the quit signal takes care of repeated quits.
#pragma once

#include <httplib.h>

#include <chrono>

#include "api/app.h"
#include "api/routes.h"

namespace pemberlox {

// How long quit waits after answering before it raises the quit signal, so
// that the answer reaches the interface before the program shuts down.
inline constexpr std::chrono::milliseconds kQuitDelay{200};

// GET /api/ping: the plain text "pemberlox".
void handlePing(App& app, const httplib::Request& req, httplib::Response& res,
                const PathParams& params);

// POST /api/quit: {"ok":true} at once, the quit signal kQuitDelay later.
void handleQuit(App& app, const httplib::Request& req, httplib::Response& res,
                const PathParams& params);

}  // namespace pemberlox
