#include "search/google_maps.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/http_status.h"
#include "base/url.h"
#include "base/white_space.h"
#include "search/directory_client.h"
#include "search/endpoints.h"
#include "search/serp_error.h"
#include "search/serp_lead.h"
#include "search/serp_response.h"

namespace pemberlox {
namespace {

constexpr std::string_view kNoKey = "Add your free SerpApi key in Settings to search Google Maps.";
constexpr std::string_view kUnreachable = "Couldn't reach SerpApi. Check your internet connection.";
constexpr std::string_view kNoResults = "hasn't returned any results";
constexpr std::string_view kKeyParam = "api_key";

FormValues freshParams(std::string_view query) {
  return FormValues{{"engine", {"google_maps"}},
                    {"type", {"search"}},
                    {"q", {std::string(query)}},
                    {"hl", {"en"}}};
}

// A decimal integer with an optional sign and nothing else; nullopt when it
// is not one or does not fit.
std::optional<int64_t> parseDecimal(std::string_view s) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Drops the key parameter however its name is written: "API_KEY=" in a link
// is the key just the same and must not reach the stored continuation.
void eraseKey(FormValues& params) {
  std::erase_if(params, [](const auto& p) { return equalFoldAscii(p.first, kKeyParam); });
}

// The key the request was sent with, or empty.
std::string_view sentKey(const FormValues& params) {
  auto it = params.find(std::string(kKeyParam));
  if (it == params.end() || it->second.empty()) return {};
  return it->second.front();
}

// SerpApi's next link without the key, or empty when it is not an address.
std::string continuationFromLink(std::string_view link) {
  auto url = parseURL(link);
  if (!url) return "";
  FormValues params;
  // Pairs that do not decode are dropped; the rest of the link still serves.
  (void)parseQueryInto(url->query.value_or(""), params);
  eraseKey(params);
  return encodeForm(params);
}

// Our own continuation around the results' centre, for a full page that came
// without a next link; empty when there is no centre or the starts run out.
std::string continuationAroundResults(const std::vector<const serpLocal*>& results,
                                      const FormValues& params, std::string_view query) {
  double lat = 0, lng = 0;
  int64_t placed = 0;
  for (const serpLocal* r : results) {
    if (r->lat == 0 && r->lng == 0) continue;
    lat += r->lat;
    lng += r->lng;
    ++placed;
  }
  if (placed == 0) return "";
  int64_t next = kSerpStartStep;
  if (auto it = params.find("start"); it != params.end() && !it->second.empty()) {
    if (auto start = parseDecimal(it->second.front())) {
      if (*start > kSerpLastStart) return "";
      next = *start + kSerpStartStep;
    }
  }
  if (next > kSerpLastStart) return "";
  FormValues out = freshParams(query);
  out["ll"] = {fmt::format("@{:.6f},{:.6f},11z", lat / static_cast<double>(placed),
                           lng / static_cast<double>(placed))};
  out["start"] = {std::to_string(next)};
  return encodeForm(out);
}

}  // namespace

Result<Page> serpPageFromAnswer(int status, std::string_view body, const FormValues& params,
                                std::string_view query) {
  const serpResponse answer = decodeSerpResponse(body);
  if (!answer.error.empty()) {
    if (lowerAscii(answer.error).find(kNoResults) != std::string::npos) {
      return Page{{}, "", 1};  // SerpApi searched and found nothing: still one search
    }
    return fail(serpError(answer.error, status, sentKey(params)));
  }
  if (status != kStatusOK) return fail(serpError("", status, sentKey(params)));

  std::vector<const serpLocal*> results;
  results.reserve(answer.localResults.size() + 1);
  for (const auto& r : answer.localResults) results.push_back(&r);
  if (results.empty() && answer.placeResults) results.push_back(&*answer.placeResults);

  Page page;
  page.cost = 1;
  page.leads.reserve(results.size());
  for (const serpLocal* r : results) {
    if (r->title.empty()) continue;
    page.leads.push_back(toLead(*r, query));
  }
  if (!answer.next.empty()) {
    page.nextParams = continuationFromLink(answer.next);
  } else if (results.size() >= kSerpFullPage) {
    page.nextParams = continuationAroundResults(results, params, query);
  }
  return page;
}

Result<Page> searchGoogleMaps(const Context& ctx, std::string_view key, std::string_view query,
                              std::string_view nextParams) {
  if (trimSpace(key).empty()) return fail(Error::user(std::string(kNoKey)));
  FormValues params;
  if (!nextParams.empty()) {
    auto parsed = parseQuery(nextParams);
    if (!parsed) return fail(parsed.error());
    params = std::move(*parsed);
  } else {
    params = freshParams(query);
  }
  // The key goes out exactly as saved; blanks count only for the test above.
  // A continuation stored with the key under another case of its name loses
  // it, so only the saved key is sent.
  eraseKey(params);
  params[std::string(kKeyParam)] = {std::string(key)};

  DirectoryRequest req;
  req.url = endpoints().serpSearch + "?" + encodeForm(params);
  req.maxBody = kSerpAnswerLimit;
  auto resp = directoryClient().send(ctx, req);
  if (!resp) return fail(Error::user(std::string(kUnreachable)));
  return serpPageFromAnswer(resp->status, resp->body, params, query);
}

}  // namespace pemberlox
