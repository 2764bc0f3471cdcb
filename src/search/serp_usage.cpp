/*
 * Fetches the SerpApi account figures and turns the answer into a Usage or a sentence for the
 * user. serpUsage deals with a missing key and a failed request, then hands status and body to
 * usageFromAnswer, which needs no network and can be called on its own.
 */
#include "search/serp_usage.h"

#include "base/http_status.h"
#include "base/json_reader.h"
#include "base/timestamp.h"
#include "search/directory_client.h"
#include "search/endpoints.h"
#include "search/form_values.h"
#include "search/serp_error.h"

namespace pemberlox {
namespace {

constexpr std::string_view kNoKey = "No SerpApi key saved yet.";
constexpr std::string_view kUnreachable = "Couldn't reach SerpApi. Check your internet connection.";

struct AccountAnswer {
  std::string error;
  int64_t searchesPerMonth = 0;
  int64_t planSearchesLeft = 0;
  int64_t totalSearchesLeft = 0;
  int64_t thisMonthUsage = 0;
  std::string planName;
};

// Reads the clock once, so seconds and offset belong to the same moment, and sets the fraction to
// 0.
std::string nowWholeSeconds() {
  const Timestamp now = Timestamp::now();
  return Timestamp::fromUnix(now.unixSeconds(), 0, now.offsetSeconds()).format();
}

}  // namespace

Result<Usage> usageFromAnswer(int status, std::string_view body, std::string_view key) {
  JsonDocument doc;
  AccountAnswer a;
  // The && matters: fields are read only from a document that parsed.
  const bool decoded =
      parseJSON(body, doc) && JsonFields(doc, "account")
                                  .str("error", a.error)
                                  .integer("searches_per_month", a.searchesPerMonth)
                                  .integer("plan_searches_left", a.planSearchesLeft)
                                  .integer("total_searches_left", a.totalSearchesLeft)
                                  .integer("this_month_usage", a.thisMonthUsage)
                                  .str("plan_name", a.planName)
                                  .ok();
  // Without a message serpError goes by the status: 401 blames the key, 429 the used-up searches.
  if (!decoded) return fail(serpError("", status, key));
  // An error text fails the call even with status 200.
  if (!a.error.empty() || status != kStatusOK) return fail(serpError(a.error, status, key));
  Usage u;
  // A total of 0 falls back to the plan's figure: 0 and 40 give 40, while 120 and 100 give 120.
  u.left = a.totalSearchesLeft != 0 ? a.totalSearchesLeft : a.planSearchesLeft;
  u.total = a.searchesPerMonth;
  u.used = a.thisMonthUsage;
  u.planName = a.planName;
  u.checkedAt = nowWholeSeconds();
  return u;
}

Result<Usage> serpUsage(const Context& ctx, std::string_view key) {
  if (key.empty()) return fail(Error::user(std::string(kNoKey)));
  DirectoryRequest req;
  // Escaped so that a character such as "&" in the key cannot end the parameter early.
  req.url = endpoints().serpAccount + "?api_key=" + queryEscape(key);
  req.maxBody = kSerpAccountLimit;
  auto resp = directoryClient().send(ctx, req);
  // The client's own error is replaced by a fixed sentence, as the request address contains the
  // key.
  if (!resp) return fail(Error::user(std::string(kUnreachable)));
  return usageFromAnswer(resp->status, resp->body, key);
}

}  // namespace pemberlox
