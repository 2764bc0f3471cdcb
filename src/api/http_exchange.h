// One HTTP exchange on a connection: the request whose head has arrived is
// read, checked, routed and answered, and the caller learns whether the
// connection can carry the next request. The checks, in order:
//   1. the head itself (request_head.h): 400, or 414 for a request line too
//      long; then its Range header, 416 when it cannot be told;
//   2. its framing (framing.h): 400, or 413 for a length over the body limit;
//   3. for a method with a body (POST, PUT, PATCH, DELETE) the guards, on
//      the head alone, so that a caller they turn away is answered before its
//      body is read and holds no worker with a slow one; then the body, of
//      which at most kMaxBodyBytes is kept (request_body.h);
//   4. the route's handler, or the file server (routes.h).
// An answer with an error status and no body gets the API's error shape. A
// connection whose stream no longer lines up with request boundaries (a body
// left unread, or one that could not be read) ends after its answer.
// Thread-safe as far as the handlers are; one call per stream at a time.
#pragma once

#include <httplib.h>

#include <chrono>
#include <span>
#include <string_view>

#include "api/app.h"
#include "api/routes.h"

namespace pemberlox {

// What the exchanges of one server share.
struct ExchangeContext {
  App& app;
  std::span<const Route> routes;
  // How long an idle connection is kept, as answers tell the client.
  std::chrono::seconds keepAlive;
};

// How a connection goes on after an exchange: with its next request; closed
// at once (the client asked for it, or the stream failed); or closed after
// reading and dropping what the client still sends, as it is out of step.
enum class After { kNextRequest, kClose, kDrainAndClose };

// Serves the request whose whole head is `head`, reading its body from and
// writing its answer to `stream`.
After serveExchange(const ExchangeContext& ctx, std::string_view head, httplib::Stream& stream);

// Answers a request whose head is over the server's size limit: 431, after
// which the connection ends.
After refuseHeadTooLarge(httplib::Stream& stream);

}  // namespace pemberlox
