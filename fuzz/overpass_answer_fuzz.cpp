// Fuzz target for reading an Overpass answer into ranked leads: any bytes must
// give either a user error or named OpenStreetMap leads, best scores first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "search/osm_score.h"
#include "search/osm_search.h"

using namespace pemberlox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto leads = osmLeadsFromAnswer(200, body, "bakeries in Austin", "baker|cake");
  if (!leads) {
    check(leads.error().isUser());
    return 0;
  }
  static const auto keywords = keywordMatcher("baker|cake");
  int last = 1 << 30;
  for (const auto& lead : *leads) {
    check(!lead.name.empty());
    check(lead.source == "osm");
    check(lead.mapsUrl.starts_with("https://www.openstreetmap.org/"));
    check(lead.emails.size() <= 1);
    const int score = leadScore(lead, *keywords);
    check(score <= last);
    last = score;
  }
  return 0;
}
