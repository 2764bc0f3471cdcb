#include "enrich/page_client.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/curl.h"
#include "base/url.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// Idle curl handles kept for reuse (each keeps its own live connections); one
// per enrichment worker.
constexpr size_t kMaxIdleHandles = 6;
// How long one wait for network activity lasts before the context is looked at again.
constexpr auto kPollSlice = std::chrono::milliseconds(20);
// curl's own overall limit is only a backstop behind the context's deadline,
// which the transfer loop watches and which ends the request with the context's error.
constexpr long kCurlTimeoutSlackMs = 500;
constexpr const char* kProtocols = "http,https";

bool isRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request's state, shared with curl's callbacks.
struct Transfer {
  const Context* ctx = nullptr;
  IpAddress pinned;
  bool mayFollow = false;  // fewer than kMaxRequestsPerFetch requests made so far
  bool socketRefused = false;

  int status = 0;
  std::optional<std::string> contentType;
  std::optional<std::string> location;
  bool headersDone = false;
  bool followRedirect = false;

  std::string body;
  bool truncated = false;
  std::optional<Error> stop;  // our own reason for ending the transfer
};

size_t onHeader(char* data, size_t size, size_t count, void* userp) {
  auto* t = static_cast<Transfer*>(userp);
  const size_t len = size * count;
  std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    // A new answer (after an informational one): forget the previous block.
    // "HTTP/1.1 404 Not Found": the three digits after the first blank.
    int status = 0;
    if (size_t sp = line.find(' '); sp != std::string_view::npos) {
      for (char c : line.substr(sp + 1, 3)) {
        if (c < '0' || c > '9') break;
        status = status * 10 + (c - '0');
      }
    }
    t->status = status;
    t->contentType.reset();
    t->location.reset();
    t->headersDone = false;
    return len;
  }
  if (t->headersDone) return len;  // trailers after a chunked body
  line = trimSpace(line);
  if (!line.empty()) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return len;
    std::string_view name = line.substr(0, colon);
    std::string_view value = trimSpace(line.substr(colon + 1));
    if (equalFoldAscii(name, "Content-Type") && !t->contentType)
      t->contentType = std::string(value);
    if (equalFoldAscii(name, "Location") && !t->location) t->location = std::string(value);
    return len;
  }
  if (t->status < 200) return len;  // the end of an informational answer
  t->headersDone = true;
  if (t->status >= 400) {
    t->stop = Error("http status " + std::to_string(t->status));
    return 0;
  }
  if (isRedirectStatus(t->status) && t->location && !t->location->empty() && t->mayFollow) {
    t->followRedirect = true;
    return len;
  }
  // Only pages are wanted: a type that names neither html nor text (case
  // matters: "TEXT/HTML" is refused) ends the fetch; no type at all is fine.
  const std::string& ct = t->contentType.value_or("");
  if (!ct.empty() && ct.find("html") == std::string::npos && ct.find("text") == std::string::npos) {
    t->stop = Error("unwanted content type \"" + ct + "\"");
    return 0;
  }
  return len;
}

size_t onBody(char* data, size_t size, size_t count, void* userp) {
  auto* t = static_cast<Transfer*>(userp);
  const size_t len = size * count;
  const size_t take = std::min(len, kMaxPageBytes - t->body.size());
  t->body.append(data, take);
  if (take < len) {
    t->truncated = true;  // the rest is not wanted; stopping here is not an error
    return 0;
  }
  return len;
}

int onProgress(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(userp)->ctx->done() ? 1 : 0;
}

// The last line of the guard: curl may only open a socket to the address that
// safeDial checked, whatever it made of the host name itself.
curl_socket_t onOpenSocket(void* userp, curlsocktype purpose, curl_sockaddr* a) {
  auto* t = static_cast<Transfer*>(userp);
  IpAddress ip;
  bool known = false;
  if (a->family == AF_INET && a->addrlen >= sizeof(sockaddr_in)) {
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(&a->addr)->sin_addr, 4);
    known = true;
  } else if (a->family == AF_INET6 && a->addrlen >= sizeof(sockaddr_in6)) {
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&a->addr)->sin6_addr, 16);
    known = true;
  }
  if (purpose != CURLSOCKTYPE_IPCXN || !known || !(ip == t->pinned)) {
    t->socketRefused = true;
    return CURL_SOCKET_BAD;
  }
  int type = a->socktype;
#ifdef SOCK_CLOEXEC
  type |= SOCK_CLOEXEC;
#endif
  return socket(a->family, type, a->protocol);
}

}  // namespace

// Idle curl handles, each with its own live connections.
struct PageClient::Pool : CurlHandlePool {
  Pool() : CurlHandlePool(kMaxIdleHandles) {}
};

namespace {

// One request on `h`, pinned to t.pinned. Fails on transport errors and on
// the stops that the callbacks decided.
Status perform(CurlHandle& h, const URL& url, const DialTarget& target,
               const std::optional<std::string>& referer, Transfer& t, const Context& ctx,
               const PageClientOptions& options) {
  CURL* easy = h.easy;
  curl_easy_reset(easy);
  char errbuf[CURL_ERROR_SIZE] = {0};
  const std::string urlText = url.textWithoutFragment();

  CurlList headers;
  bool listed = headers.add("Accept: " + std::string(kPageAccept));
  if (referer) listed = listed && headers.add("Referer: " + *referer);
  CurlList resolve;
  if (!IpAddress::parse(url.host)) {
    std::string addr =
        target.address.v6 ? "[" + target.address.text() + "]" : target.address.text();
    listed = listed && resolve.add(target.host + ":" + std::to_string(target.port) + ":" + addr);
  }
  if (!listed) return fail("curl: out of memory");

  const auto remainingMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               ctx.remaining().value_or(options.fetchTimeout))
                               .count();
  if (ctx.done() || remainingMs <= 0) return fail(ctx.err());
  const long handshakeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(options.handshakeTimeout).count();

  curl_easy_setopt(easy, CURLOPT_URL, urlText.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy turns proxies off, whatever http_proxy and friends say.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kBrowserUserAgent).c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
  if (resolve) curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(remainingMs) + kCurlTimeoutSlackMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, handshakeMs);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);

  const CurlOutcome run = runTransfer(h, ctx, kPollSlice);
  if (run.multiError != CURLM_OK && !run.finished) {
    return fail(std::string("curl: ") + curl_multi_strerror(run.multiError));
  }
  // A transfer stopped before curl called it done was stopped by us.
  const CURLcode code = run.finished ? run.result : CURLE_ABORTED_BY_CALLBACK;
  const bool cancelled = run.cancelled;
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);

  if (t.stop) return fail(*t.stop);
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.truncated)) return {};
  if (cancelled || ctx.done()) return fail(ctx.err());
  const std::string hostPort = url.hostForAuthority() + ":" + std::to_string(target.port);
  if (t.socketRefused)
    return fail(Error(std::string(kBlockedAddressText)).wrap("dial tcp " + hostPort));
  std::string text = curl_easy_strerror(code);
  if (errbuf[0] != '\0') text += std::string(": ") + errbuf;
  return fail(text);
}

}  // namespace

PageClient::PageClient(AddressPolicy policy, Resolver resolver, PageClientOptions options)
    : policy_(std::move(policy)),
      resolver_(std::move(resolver)),
      options_(options),
      pool_(std::make_unique<Pool>()) {
  initCurl();
}

PageClient::~PageClient() = default;

Result<FetchedPage> PageClient::fetchPage(const Context& ctx, std::string_view url) {
  const Context fetchCtx = ctx.withTimeout(options_.fetchTimeout);
  auto cur = parseURL(url);
  if (!cur) return fail("parse \"" + std::string(url) + "\": invalid URL");

  std::unique_ptr<CurlHandle> handle = pool_->take();
  if (!handle->ok()) return fail("curl: cannot create a handle");
  struct Release {
    Pool& pool;
    std::unique_ptr<CurlHandle>& h;
    ~Release() { pool.give(std::move(h)); }
  } release{*pool_, handle};

  std::optional<std::string> referer;
  for (int request = 1;; ++request) {
    const std::string requestText = cur->text();
    auto failed = [&](const Error& e) { return fail(e.wrap("get \"" + requestText + "\"")); };
    if (cur->scheme != "http" && cur->scheme != "https")
      return failed(Error("unsupported protocol scheme \"" + cur->scheme + "\""));
    auto port = cur->portNumber();
    if (cur->host.empty()) return failed(Error("no host in URL"));
    if (!port) return failed(Error("invalid port \"" + cur->port + "\""));

    const std::string hostPort = cur->hostForAuthority() + ":" + std::to_string(*port);
    auto target = safeDial(fetchCtx, hostPort, policy_, resolver_);
    if (!target) return failed(target.error().wrap("dial tcp " + hostPort));

    Transfer t;
    t.ctx = &fetchCtx;
    t.pinned = target->address;
    t.mayFollow = request < kMaxRequestsPerFetch;
    if (auto st = perform(*handle, *cur, *target, referer, t, fetchCtx, options_); !st)
      return failed(st.error());

    if (!t.followRedirect) return FetchedPage{toValidUtf8(t.body), requestText, t.status};

    auto next = resolveReference(*cur, *t.location);
    if (!next) return failed(Error("failed to parse Location header \"" + *t.location + "\""));
    referer = redirectReferer(*cur, *next);
    cur = std::move(next);
  }
}

std::optional<std::string> redirectReferer(const URL& from, const URL& to) {
  if (from.scheme == "https" && to.scheme == "http") return std::nullopt;
  URL u = from;
  u.userInfo.clear();
  return u.textWithoutFragment();
}

PageClient& pageClient() {
  static PageClient client(guardedPolicy(), systemResolver());
  return client;
}

Result<FetchedPage> fetchPage(const Context& ctx, std::string_view url) {
  return pageClient().fetchPage(ctx, url);
}

}  // namespace pemberlox
