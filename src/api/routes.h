// The API's route table and the one dispatcher in front of it. Every request
// passes, in this order: the host guard, the route match, the token guard
// (for routes that want it), then the route's handler. A request that matches
// no route goes to the interface file server. The table is fixed at build
// time and only read; dispatching is thread-safe as far as the handlers are.
#pragma once

#include <httplib.h>

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "api/app.h"

namespace pemberlox {

// The values of a route's "{name}" segments, by name.
using PathParams = std::map<std::string, std::string, std::less<>>;

using RouteHandler = void (*)(App& app, const httplib::Request& req, httplib::Response& res,
                              const PathParams& params);

struct Route {
  std::string_view method;   // a GET route also answers HEAD
  std::string_view pattern;  // "/api/leads/{id}": a braced segment matches any one segment
  bool token;                // whether the token guard applies
  RouteHandler handler;
};

// The program's routes.
std::span<const Route> routeTable();

// Whether `path` fits `pattern`; on a match `params` holds the braced segments.
bool matchPattern(std::string_view pattern, std::string_view path, PathParams& params);

// The route for `method` and `path`, or nullptr.
const Route* findRoute(std::span<const Route> routes, std::string_view method,
                       std::string_view path, PathParams& params);

// Answers one request: guards, route, handler or file server.
void handleRequest(App& app, std::span<const Route> routes, const httplib::Request& req,
                   httplib::Response& res);

// The two parts of handleRequest, for a request whose body is read between
// them: the host and token guards, which need only the head (true when one
// refused the request, with the answer written; otherwise the headers of a
// guarded answer are set), and the route's handler or the file server.
bool refusedByGuards(App& app, std::span<const Route> routes, const httplib::Request& req,
                     httplib::Response& res);
void dispatchRequest(App& app, std::span<const Route> routes, const httplib::Request& req,
                     httplib::Response& res);

}  // namespace pemberlox
