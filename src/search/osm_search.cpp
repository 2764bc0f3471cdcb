#include "search/osm_search.h"

#include <fmt/format.h>

#include <string>

#include "base/ascii.h"
#include "base/http_status.h"
#include "base/json_reader.h"
#include "base/white_space.h"
#include "search/directory_client.h"
#include "search/endpoints.h"
#include "search/form_values.h"
#include "search/keyword_pattern.h"
#include "search/nominatim.h"
#include "search/osm_lead.h"
#include "search/osm_score.h"
#include "search/overpass_answer.h"
#include "search/overpass_query.h"
#include "search/split_query.h"

namespace pemberlox {
namespace {

constexpr std::string_view kNoPlace =
    "Add a place to your search, like \"bakeries in Austin, TX\".";
constexpr std::string_view kNoKindFormat =
    "Add the kind of business you want, like \"plumbers in {}\".";
constexpr std::string_view kUnreachable =
    "Couldn't reach OpenStreetMap. Check your internet connection.";
constexpr std::string_view kPlaceNotFoundFormat =
    "OpenStreetMap couldn't find the place \"{}\". Try a city and state, like \"Honolulu, HI\".";
constexpr std::string_view kBusy =
    "OpenStreetMap is busy right now. Wait a minute and try again, or search a smaller area.";
constexpr std::string_view kUnexpectedFormat =
    "OpenStreetMap sent back something unexpected (status {}). Try again, or search a smaller "
    "area.";
constexpr std::string_view kTooBig =
    "That area is too big for OpenStreetMap to search at once. Try a city instead of a state.";
constexpr std::string_view kUnfinished =
    "OpenStreetMap couldn't finish the search. Try again, or search a smaller area.";
// How Overpass begins a remark about a query it gave up on (out of memory,
// for one): whatever elements came with it are only part of the answer.
constexpr std::string_view kRuntimeError = "runtime error";

std::unexpected<Error> userFail(std::string msg) {
  return fail(Error::user(std::move(msg)));
}

}  // namespace

Result<std::vector<Lead>> osmLeadsFromAnswer(int status, std::string_view body,
                                             std::string_view query, std::string_view alternation) {
  JsonDocument doc;
  auto answer = OverpassAnswer::decode(body, doc);
  const std::string unexpected = fmt::format(fmt::runtime(kUnexpectedFormat), status);
  if (!answer) return userFail(unexpected);
  // Every element is read (and so checked) and scored first; the leads are
  // then made once, straight in their ranked order.
  const auto keywords = keywordMatcher(alternation);
  std::vector<int> scores;
  std::vector<size_t> named;  // positions of the elements that make leads
  scores.reserve(answer->size());
  named.reserve(answer->size());
  std::string scratch;
  for (size_t i = 0; i < answer->size(); ++i) {
    OsmElement e;
    if (!answer->element(i, e)) return userFail(unexpected);
    const std::string_view name = osmName(e.tags);
    if (name.empty()) continue;
    named.push_back(i);
    scores.push_back(leadScore(name, osmCategory(e.tags), !osmWebsite(e.tags).empty(),
                               !osmPhone(e.tags).empty(), *keywords, scratch));
  }
  // Overpass words its time-out remarks both ways.
  const std::string_view remark = answer->remark();
  if (remark.find("timed out") != std::string_view::npos ||
      remark.find("Timeout") != std::string_view::npos) {
    return userFail(std::string(kTooBig));
  }
  // A search cut short is a failure, not "nothing found": the search must
  // stay open for another try.
  if (lowerAscii(trimSpace(remark)).starts_with(kRuntimeError)) {
    return userFail(std::string(kUnfinished));
  }
  std::vector<Lead> leads(named.size());
  const std::vector<size_t> order = rankOrder(scores);
  for (size_t k = 0; k < order.size(); ++k) {
    OsmElement e;
    (void)answer->element(named[order[k]], e);  // read without error above
    osmLead(e, query, leads[k]);
  }
  return leads;
}

Result<Page> searchOSM(const Context& ctx, std::string_view query) {
  const QueryParts parts = splitQuery(query);
  if (parts.place.empty()) return userFail(std::string(kNoPlace));
  const std::vector<std::string> stems = keywordPattern(parts.kind);
  // A kind can be present and still give no stems, as "the best shops" does; an empty alternation
  // must not reach the query.
  if (stems.empty()) return userFail(fmt::format(fmt::runtime(kNoKindFormat), parts.place));
  const std::string notFound = fmt::format(fmt::runtime(kPlaceNotFoundFormat), parts.place);

  DirectoryRequest geocode;
  geocode.url = endpoints().nominatimSearch + "?" +
                encodeForm({{"format", {"jsonv2"}}, {"limit", {"1"}}, {"q", {parts.place}}});
  geocode.headers = {{"Accept-Language", "en"}};
  geocode.maxBody = kNominatimAnswerLimit;
  auto found = directoryClient().send(ctx, geocode);
  if (!found) return userFail(std::string(kUnreachable));
  // The status is not looked at: an error page does not decode as places.
  auto places = decodeNominatim(found->body);
  // With limit=1 the front entry is the only candidate, so the user can steer the choice only by
  // naming the place more precisely.
  if (!places || places->empty()) return userFail(notFound);
  const auto area = searchArea(places->front());
  if (!area) return userFail(notFound);

  const std::string alternation = keywordAlternation(stems);
  DirectoryRequest ask;
  ask.method = "POST";
  ask.url = endpoints().overpassInterpreter;
  ask.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  ask.body = encodeForm({{"data", {overpassQuery(*area, alternation)}}});
  ask.maxBody = kOverpassAnswerLimit;
  auto answer = directoryClient().send(ctx, ask);
  if (!answer) return userFail(std::string(kUnreachable));
  // Tested before decoding, since a 504 may carry a valid empty list that would otherwise read as
  // "nothing found". Other statuses go on, and the body decides.
  if (answer->status == kStatusTooManyRequests || answer->status == kStatusGatewayTimeout) {
    return userFail(std::string(kBusy));
  }
  auto leads = osmLeadsFromAnswer(answer->status, answer->body, query, alternation);
  if (!leads) return fail(leads.error());
  Page page;
  page.leads = std::move(*leads);
  page.cost = 0;
  return page;
}

}  // namespace pemberlox
