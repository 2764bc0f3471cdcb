// The page client: reads one page of a business's web site for enrichment.
// Every connection, redirects included, goes through safeDial and its address
// policy, and only to the address that was checked; redirects follow our own
// rule, bodies are capped and made valid UTF-8. One client serves all
// enrichment workers: fetchPage may be called from any number of threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "base/url.h"
#include "enrich/address_guard.h"
#include "enrich/safe_dial.h"

namespace pemberlox {

// The page client's time limits; the defaults are the program's, tests pass
// short ones.
struct PageClientOptions {
  // Everything one fetchPage may take: connecting, TLS, every redirect, the body.
  std::chrono::milliseconds fetchTimeout = std::chrono::seconds(12);
  // The longest a connection with its TLS handshake may take.
  std::chrono::milliseconds handshakeTimeout = std::chrono::seconds(8);
};
// At most this many requests per fetch; the last answer is used whatever it is.
inline constexpr int kMaxRequestsPerFetch = 5;
// Bytes of body read; a longer body is cut here without an error.
inline constexpr size_t kMaxPageBytes = 1'536'000;
inline constexpr std::string_view kBrowserUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/130.0 Safari/537.36";
inline constexpr std::string_view kPageAccept = "text/html,application/xhtml+xml";

// One page read: its body (at most kMaxPageBytes bytes as received, then made
// valid UTF-8, which may lengthen it), the URL of the last request made and
// that request's status.
struct FetchedPage {
  std::string body;
  std::string url;
  int status = 0;
};

class PageClient {
 public:
  // `policy` decides which addresses may be dialed; the program's client uses
  // guardedPolicy(). `resolver` turns names into addresses.
  explicit PageClient(AddressPolicy policy, Resolver resolver = systemResolver(),
                      PageClientOptions options = {});
  ~PageClient();
  PageClient(const PageClient&) = delete;
  PageClient& operator=(const PageClient&) = delete;

  // Fetches an absolute http or https URL within ctx and the fetch time limit. Fails
  // on any transport error, a refused address ("blocked private address"), a
  // status of 400 or more, or a Content-Type that names neither html nor text.
  Result<FetchedPage> fetchPage(const Context& ctx, std::string_view url);

 private:
  struct Pool;
  AddressPolicy policy_;
  Resolver resolver_;
  PageClientOptions options_;
  std::unique_ptr<Pool> pool_;
};

// The Referer header of a followed redirect from `from` to `to`: the previous
// address without credentials or fragment, and none from https to http, which
// would hand a secure page's address to a plain-text connection.
std::optional<std::string> redirectReferer(const URL& from, const URL& to);

// The program's one page client, guarded by guardedPolicy().
PageClient& pageClient();

// pageClient().fetchPage(ctx, url).
Result<FetchedPage> fetchPage(const Context& ctx, std::string_view url);

}  // namespace pemberlox
