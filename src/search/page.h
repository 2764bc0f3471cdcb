// Page: one page of results from a directory source, as the search job runner
// takes it. A plain value; copies travel between threads freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace pemberlox {

struct Page {
  // The page's businesses in the order the source gave them (OpenStreetMap:
  // best matches first).
  std::vector<Lead> leads;
  // Form-encoded parameters that fetch the next page from the same source;
  // empty when there is none. Never holds the SerpApi key.
  std::string nextParams;
  // SerpApi searches the page used up (1 for Google Maps, even when empty; 0
  // for OpenStreetMap).
  int64_t cost = 0;
};

}  // namespace pemberlox
