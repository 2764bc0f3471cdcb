// The two guards in front of the routes. The host guard turns away requests
// whose Host is not this machine's loopback name, so that a web page that
// rebinds its own domain to 127.0.0.1 cannot reach the API; the token guard
// turns away API calls without this run's token. Stateless; thread-safe.
#pragma once

#include <httplib.h>

#include <string_view>

namespace pemberlox {

// The host guard's test: the Host header's host part is exactly "127.0.0.1"
// or "localhost" (letter case matters; a Host with no port counts as empty).
bool hostAllowed(std::string_view hostHeader);

// The token guard's test: "X-Token" equals `token`, compared in constant time.
bool tokenAllowed(const httplib::Request& req, std::string_view token);

// Sets the headers every answer that passed the host guard carries.
void setGuardedHeaders(httplib::Response& res);

// The answer of either guard: 403 with the plain text "forbidden\n".
void writeForbidden(httplib::Response& res);

}  // namespace pemberlox
