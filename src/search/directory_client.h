// DirectoryClient: the one outgoing HTTP client for the business directories
// (SerpApi, Nominatim, Overpass). Every request is bounded by an overall time
// limit that covers the body too, ends at once when the caller's context
// ends, keeps no cookies, checks TLS against the system's trusted roots and
// names the program in its User-Agent. Bodies are read up to a limit that
// each call sets; the rest is not read. One client serves the whole process:
// send() may be called from any number of threads at once (idle connections
// sit in a pool under its own lock).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/error.h"

namespace pemberlox {

// Connecting, sending, every redirect and the whole body.
inline constexpr auto kDirectoryTimeout = std::chrono::seconds(45);
inline constexpr std::string_view kDirectoryUserAgent = "Pemberlox/1.0 (desktop lead finder)";
// How long a request may go before it looks at the caller's context again.
inline constexpr auto kCancelCheckInterval = std::chrono::milliseconds(50);
// Connections kept open for the next request, each with its own handle.
inline constexpr size_t kMaxIdleConnections = 4;
// Redirects followed before a request fails.
inline constexpr long kMaxRedirects = 10;

struct DirectoryRequest {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  // Headers besides the User-Agent, which every request carries.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // sent with POST
  // Bytes of the body kept; a longer body is cut here without an error.
  size_t maxBody = 0;
};

struct DirectoryResponse {
  int status = 0;
  std::string body;  // at most the request's maxBody bytes, gzip already undone
};

class DirectoryClient {
 public:
  DirectoryClient();
  ~DirectoryClient();
  DirectoryClient(const DirectoryClient&) = delete;
  DirectoryClient& operator=(const DirectoryClient&) = delete;

  // Sends the request and reads its answer, whatever the status. Fails when
  // no whole answer came: no connection, the time limit, the context ended,
  // or the transfer broke off (a body cut by maxBody is not a failure).
  Result<DirectoryResponse> send(const Context& ctx, const DirectoryRequest& req);

 private:
  struct Pool;
  std::unique_ptr<Pool> pool_;
};

// The program's one directory client.
DirectoryClient& directoryClient();

}  // namespace pemberlox
