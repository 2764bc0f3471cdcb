// The addresses of the outside services the program talks to: SerpApi's search
// and account endpoints, Nominatim's search and Overpass's interpreter. Set
// once at start-up from the environment, before any other thread starts; only
// read afterwards, so reading needs no lock.
#pragma once

#include <string>

namespace pemberlox {

struct Endpoints {
  std::string serpSearch = "https://serpapi.com/search.json";
  std::string serpAccount = "https://serpapi.com/account.json";
  std::string nominatimSearch = "https://nominatim.openstreetmap.org/search";
  std::string overpassInterpreter = "https://overpass-api.de/api/interpreter";
};

const Endpoints& endpoints();
// Replaces the addresses. Call only during start-up (or in a test, before the
// code under test runs).
void setEndpoints(Endpoints e);

// The built-in addresses changed by the environment:
// PEMBERLOX_SERPAPI_URL, when not empty, moves both SerpApi endpoints to its
// value followed by "/search.json" and "/account.json" (plain concatenation);
// PEMBERLOX_NOMINATIM_URL and PEMBERLOX_OVERPASS_URL, when not empty, replace
// the OpenStreetMap endpoints with their values as given.
Endpoints endpointsFromEnvironment();

}  // namespace pemberlox
