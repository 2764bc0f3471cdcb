/*
 * Holds one process-wide set of service addresses, which starts as the built-in defaults and is
 * replaced whole by setEndpoints. endpointsFromEnvironment only builds a changed copy, which has
 * no effect until it is passed to setEndpoints.
 */
#include "search/endpoints.h"

#include <cstdlib>

namespace pemberlox {
namespace {

Endpoints& current() {
  static Endpoints e;
  return e;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

const Endpoints& endpoints() {
  return current();
}
void setEndpoints(Endpoints e) {
  current() = std::move(e);
}

Endpoints endpointsFromEnvironment() {
  Endpoints e;
  if (auto serp = env("PEMBERLOX_SERPAPI_URL"); !serp.empty()) {
    e.serpSearch = serp + "/search.json";
    e.serpAccount = serp + "/account.json";
  }
  if (auto v = env("PEMBERLOX_NOMINATIM_URL"); !v.empty()) e.nominatimSearch = v;
  if (auto v = env("PEMBERLOX_OVERPASS_URL"); !v.empty()) e.overpassInterpreter = v;
  return e;
}

}  // namespace pemberlox
