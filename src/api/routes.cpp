/*
 * Maps a request's method and path to a handler by walking a fixed table and comparing paths
 * segment by segment. handleRequest runs the guards and then the dispatch; both look the route up
 * for themselves, so either can be called alone, but the guards must come first because
 * dispatchRequest checks no host or token.
 */
#include "api/routes.h"

#include <array>

#include "api/control.h"
#include "api/exchange_endpoints.h"
#include "api/guards.h"
#include "api/jobs_endpoints.h"
#include "api/leads_endpoints.h"
#include "api/open_endpoint.h"
#include "api/settings_endpoints.h"
#include "api/ui_files.h"

namespace pemberlox {
namespace {

constexpr std::string_view kGet = "GET";
constexpr std::string_view kHead = "HEAD";
constexpr std::string_view kHostHeader = "Host";

// To add an endpoint, add its row.
constexpr std::array kRoutes = {
    Route{"GET", "/api/ping", false, handlePing},
    Route{"GET", "/api/bootstrap", true, handleBootstrap},
    Route{"GET", "/api/leads", true, handleLeads},
    Route{"PATCH", "/api/leads/{id}", true, handlePatchLead},
    Route{"DELETE", "/api/leads/{id}", true, handleDeleteLead},
    Route{"POST", "/api/search", true, handleSearch},
    Route{"GET", "/api/jobs/{id}", true, handleJob},
    Route{"GET", "/api/searches", true, handleSearches},
    Route{"PUT", "/api/settings", true, handlePutSettings},
    Route{"GET", "/api/usage", true, handleUsage},
    Route{"POST", "/api/export", true, handleExport},
    Route{"POST", "/api/export-drafts", true, handleExportDrafts},
    Route{"POST", "/api/import", true, handleImport},
    Route{"POST", "/api/open", true, handleOpen},
    Route{"POST", "/api/quit", true, handleQuit},
};

// The next "/"-separated segment of `s` (after its leading "/"), removed from `s`.
std::string_view nextSegment(std::string_view& s) {
  // The caller must have checked for the leading "/". From "/api/ping" this returns "api" and
  // leaves "/ping"; the slash stays so that the next round can check it again.
  s.remove_prefix(1);
  const size_t end = s.find('/');
  std::string_view seg = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view() : s.substr(end);
  return seg;
}

}  // namespace

std::span<const Route> routeTable() {
  return kRoutes;
}

bool matchPattern(std::string_view pattern, std::string_view path, PathParams& params) {
  params.clear();
  while (!pattern.empty() && !path.empty()) {
    if (!pattern.starts_with('/') || !path.starts_with('/')) return false;
    const std::string_view want = nextSegment(pattern);
    const std::string_view got = nextSegment(path);
    // A braced segment takes any text except an empty one, so "/api/leads/" does not fit
    // "/api/leads/{id}".
    if (want.size() >= 2 && want.front() == '{' && want.back() == '}') {
      if (got.empty()) return false;
      params.emplace(want.substr(1, want.size() - 2), got);
    } else if (want != got) {
      return false;
    }
  }
  // One side ran out first. "/api/ping/" still has "/" left after "ping", so a trailing slash
  // counts as a difference.
  if (!pattern.empty() || !path.empty()) {
    params.clear();
    return false;
  }
  return true;
}

const Route* findRoute(std::span<const Route> routes, std::string_view method,
                       std::string_view path, PathParams& params) {
  for (const Route& r : routes) {
    // HEAD is accepted only on GET rows, so it cannot set off a POST route such as /api/quit.
    const bool methodFits = r.method == method || (r.method == kGet && method == kHead);
    // The first fitting row wins, so order matters if two patterns overlap.
    if (methodFits && matchPattern(r.pattern, path, params)) return &r;
  }
  // A failed match may leave segments it had already captured, so they are cleared before
  // reporting no route.
  params.clear();
  return nullptr;
}

bool refusedByGuards(App& app, std::span<const Route> routes, const httplib::Request& req,
                     httplib::Response& res) {
  if (!hostAllowed(req.get_header_value(std::string(kHostHeader)))) {
    writeForbidden(res);
    return true;
  }
  setGuardedHeaders(res);
  PathParams params;
  const Route* route = findRoute(routes, req.method, req.path, params);
  // The params found here are dropped; the lookup serves only to learn whether a token is wanted.
  // A path without a route passes on to the file server.
  if (route != nullptr && route->token && !tokenAllowed(req, app.token)) {
    writeForbidden(res);
    return true;
  }
  return false;
}

void dispatchRequest(App& app, std::span<const Route> routes, const httplib::Request& req,
                     httplib::Response& res) {
  PathParams params;
  const Route* route = findRoute(routes, req.method, req.path, params);
  if (route == nullptr) {
    serveUIFile(req, res);
    return;
  }
  route->handler(app, req, res, params);
}

void handleRequest(App& app, std::span<const Route> routes, const httplib::Request& req,
                   httplib::Response& res) {
  if (refusedByGuards(app, routes, req, res)) return;
  dispatchRequest(app, routes, req, res);
}

}  // namespace pemberlox
