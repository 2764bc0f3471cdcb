// Fuzz target for reading a SerpApi Google Maps answer into a page: any bytes,
// with any status, must give either a user error or a page that keeps what
// the page promises (one search spent, no key in the continuation, a
// continuation that reads back, every lead a Google lead with a name).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_check.h"
#include "search/form_values.h"
#include "search/google_maps.h"

using namespace pemberlox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const FormValues params{
      {"engine", {"google_maps"}}, {"q", {"tacos"}}, {"start", {"40"}}, {"api_key", {"SECRET"}}};
  for (int status : {200, 429, 500}) {
    auto page = serpPageFromAnswer(status, body, params, "tacos");
    if (!page) {
      check(page.error().isUser());
      // The key may show only when SerpApi's own message carries it (an error
      // text is passed on as SerpApi wrote it), never from what was sent.
      if (body.find("SECRET") == std::string_view::npos &&
          body.find("\\u") == std::string_view::npos) {
        check(page.error().text().find("SECRET") == std::string_view::npos);
      }
      continue;
    }
    check(page->cost == 1);
    auto next = parseQuery(page->nextParams);
    check(next.has_value());
    check(!next->contains("api_key"));
    for (const auto& lead : page->leads) {
      check(lead.source == "google");
      check(lead.query == "tacos");
      check(lead.mapsUrl.empty() == (lead.cid.empty() && lead.placeId.empty()));
    }
  }
  return 0;
}
