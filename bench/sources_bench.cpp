// Decoding the directories' largest answers into leads: a SerpApi Google Maps
// answer at its 20 MiB read limit and an Overpass answer at its 30 MiB limit,
// both shaped like the real ones (many keys the program does not read, nested
// objects, escapes, non-ASCII names). Throughput is reported as bytes/s.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <random>
#include <string>

#include "search/form_values.h"
#include "search/google_maps.h"
#include "search/keyword_pattern.h"
#include "search/osm_search.h"

namespace pemberlox {
namespace {

// Builds two large JSON answers in memory from seeded random engines, then times how fast each is
// turned into leads. The answer builders append generated entries until the text reaches its size
// target, and each finishes before its benchmark's timed loop starts. Every iteration then decodes
// the same unchanged body, so iterations are comparable. The entry makers take the engine by
// reference, so each entry continues the random sequence where the last one stopped.
constexpr size_t kSerpBytes = 20 * 1024 * 1024;
constexpr size_t kOverpassBytes = 30 * 1024 * 1024;

const char* const kNames[] = {"Aloha Plumbing", "Kailua Pipe \\u0026 Drain", "Café Mōʻili‘ili",
                              "Rooter Bros.",   "\\\"Best\\\" Plumbers",     "Ōhiʻa Services"};

// One "local_results" entry as SerpApi writes it, about 1.5 KB.
std::string serpEntry(std::mt19937& rng, size_t i) {
  const double lat = 21.2 + (rng() % 10000) / 1e5;
  const double lng = -157.9 + (rng() % 10000) / 1e5;
  return fmt::format(
      R"({{"position":{},"title":"{} {}","place_id":"ChIJ{:016x}","data_id":"0x7c006d:0x{:x}",)"
      R"("data_cid":"{}","reviews_link":"https://serpapi.com/search.json?data_id=0x7c006d%3A0x{:x}&engine=google_maps_reviews&hl=en",)"
      R"("photos_link":"https://serpapi.com/search.json?data_id=0x7c006d%3A0x{:x}&engine=google_maps_photos&hl=en",)"
      R"("gps_coordinates":{{"latitude":{:.7f},"longitude":{:.7f}}},)"
      R"("place_id_search":"https://serpapi.com/search.json?engine=google_maps&google_domain=google.com&hl=en&place_id=ChIJ{:016x}",)"
      R"("provider_id":"/g/11b{:x}","rating":{:.1f},"reviews":{},"price":"$$","type":"Plumber",)"
      R"("types":["Plumber","Contractor","Water heater installation service"],"type_id":"plumber",)"
      R"("type_ids":["plumber","contractor"],"address":"{} Kapiolani Blvd, Honolulu, HI 96814",)"
      R"("open_state":"Open \u22c5 Closes 5\u202fPM","hours":"Open \u22c5 Closes 5\u202fPM",)"
      R"("operating_hours":{{"monday":"8\u202fAM\u20135\u202fPM","tuesday":"8\u202fAM\u20135\u202fPM",)"
      R"("wednesday":"8\u202fAM\u20135\u202fPM","thursday":"8\u202fAM\u20135\u202fPM","friday":"8\u202fAM\u20135\u202fPM",)"
      R"("saturday":"Closed","sunday":"Closed"}},"phone":"(808) 555-{:04d}","website":"https://www.example{}.com/",)"
      R"("description":"Family-owned plumbing since 1982. Drains, water heaters and repipes.",)"
      R"("service_options":{{"onsite_services":true,"online_estimates":true}},)"
      R"("thumbnail":"https://lh5.googleusercontent.com/p/AF1Qip{:016x}=w86-h114-k-no"}})",
      i + 1, kNames[rng() % std::size(kNames)], i, rng(), rng(), 1000000000000000000ull + rng(),
      rng(), rng(), lat, lng, rng(), rng(), 3.0 + (rng() % 20) / 10.0, rng() % 900, rng() % 3000,
      rng() % 10000, i, rng());
}

std::string serpAnswer() {
  std::mt19937 rng(7);
  std::string body =
      R"({"search_metadata":{"id":"65f0","status":"Success","created_at":"2024-03-12 10:00:00 UTC"},)"
      R"("search_parameters":{"engine":"google_maps","type":"search","q":"plumbers in Honolulu","hl":"en"},)"
      R"("local_results":[)";
  // Made before the loop so that its length counts towards the target. It is not a format string,
  // so its braces are single.
  const std::string tail =
      R"(],"serpapi_pagination":{"next":"https://serpapi.com/search.json?engine=google_maps&hl=en&q=plumbers&start=20&type=search"}})";
  // The size is tested before an entry is added, so the result is never below kSerpBytes and
  // passes it by less than one entry and its comma. If 100 bytes are lacking, a whole entry still
  // goes in.
  for (size_t i = 0; body.size() + tail.size() < kSerpBytes; ++i) {
    if (i) body += ",";
    body += serpEntry(rng, i);
  }
  return body + tail;
}

// One Overpass element with tags as mappers write them, about 600 bytes.
std::string overpassElement(std::mt19937& rng, size_t i) {
  // About two in three elements are nodes; the rest are ways, which carry their position inside a
  // "center" object, so both shapes get decoded.
  const bool node = rng() % 3 != 0;
  const double lat = 30.2 + (rng() % 10000) / 1e5;
  const double lon = -97.8 + (rng() % 10000) / 1e5;
  const std::string where =
      node ? fmt::format(R"("lat":{:.7f},"lon":{:.7f})", lat, lon)
           : fmt::format(R"("center":{{"lat":{:.7f},"lon":{:.7f}}})", lat, lon);
  // The position text is passed as an argument, so fmt does not interpret its braces again.
  // Numbering from 100000000 + i gives each element its own id. The four closing braces come out
  // as two, ending the tags and the element.
  return fmt::format(
      R"({{"type":"{}","id":{},{},"tags":{{"addr:city":"Austin","addr:housenumber":"{}",)"
      R"("addr:postcode":"787{:02d}","addr:state":"TX","addr:street":"South Congress Avenue",)"
      R"("amenity":"{}","brand":"Plumb Co","brand:wikidata":"Q{}","check_date":"2023-08-14",)"
      R"("contact:email":"Info@Plumb{}.example","contact:facebook":"https://www.facebook.com/plumb{}",)"
      R"("name":"{} {}","opening_hours":"Mo-Fr 07:00-18:00; Sa 08:00-12:00",)"
      R"("phone":"+1 512-555-{:04d}","shop":"{}","website":"https://plumb{}.example/",)"
      R"("wheelchair":"yes","survey:date":"2022-11-02","source":"survey;Bing"}}}})",
      node ? "node" : "way", 100000000 + i, where, rng() % 9000, rng() % 100,
      rng() % 2 ? "yes" : "cafe", rng() % 100000, i, i, kNames[rng() % std::size(kNames)], i,
      rng() % 10000, rng() % 2 ? "plumber" : "yes", i);
}

std::string overpassAnswer() {
  std::mt19937 rng(11);
  std::string body =
      R"({"version":0.6,"generator":"Overpass API 0.7.62","osm3s":{"timestamp_osm_base":"2024-03-12T10:00:00Z",)"
      R"("timestamp_areas_base":"2024-03-12T09:00:00Z","copyright":"The data included in this document is from www.openstreetmap.org."},)"
      R"("elements":[)";
  // The 2 is the length of the closing "]}" added after the loop.
  for (size_t i = 0; body.size() + 2 < kOverpassBytes; ++i) {
    if (i) body += ",";
    body += overpassElement(rng, i);
  }
  return body + "]}";
}

void BM_SerpAnswerToLeads(benchmark::State& state) {
  const std::string body = serpAnswer();
  const FormValues params = *parseQuery("engine=google_maps&hl=en&q=plumbers&type=search");
  size_t leads = 0;
  for (auto _ : state) {
    auto page = serpPageFromAnswer(200, body, params, "plumbers in Honolulu");
    if (!page) state.SkipWithError("decoding failed");
    // A failed decode counts as 0 leads instead of dereferencing an empty result.
    leads = page ? page->leads.size() : 0;
    benchmark::DoNotOptimize(page);
  }
  // Total bytes over all iterations: 10 iterations of a 20 MiB body count as 200 MiB.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  // The count from the last iteration, not a sum or a rate.
  state.counters["leads"] = static_cast<double>(leads);
}
BENCHMARK(BM_SerpAnswerToLeads)->Unit(benchmark::kMillisecond);

void BM_OverpassAnswerToLeads(benchmark::State& state) {
  const std::string body = overpassAnswer();
  // Worked out once before the loop, so building the pattern is not part of the measured time.
  const std::string alternation = keywordAlternation(keywordPattern("plumbers"));
  size_t leads = 0;
  for (auto _ : state) {
    auto result = osmLeadsFromAnswer(200, body, "plumbers in Austin, TX", alternation);
    if (!result) state.SkipWithError("decoding failed");
    leads = result ? result->size() : 0;
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
  state.counters["leads"] = static_cast<double>(leads);
}
BENCHMARK(BM_OverpassAnswerToLeads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pemberlox

// Defines main, so it has to stand outside the namespaces.
BENCHMARK_MAIN();
