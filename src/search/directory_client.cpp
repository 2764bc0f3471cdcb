#include "search/directory_client.h"

#include <algorithm>

#include "base/curl.h"

namespace pemberlox {
namespace {

struct Transfer {
  const Context* ctx;
  size_t maxBody;
  std::string body;
  bool cut = false;  // the body reached maxBody and the rest was refused
};

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  const size_t room = t->maxBody - t->body.size();
  if (len <= room) {
    t->body.append(data, len);
    return len;
  }
  t->body.append(data, room);
  t->cut = true;
  return 0;  // stops the transfer: the rest is not wanted
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->ctx->done() ? 1 : 0;
}

}  // namespace

// Idle handle pairs, each with its live connection.
struct DirectoryClient::Pool : CurlHandlePool {
  Pool() : CurlHandlePool(kMaxIdleConnections) {}
};

DirectoryClient::DirectoryClient() : pool_(std::make_unique<Pool>()) {
  initCurl();
}
DirectoryClient::~DirectoryClient() = default;

Result<DirectoryResponse> DirectoryClient::send(const Context& ctx, const DirectoryRequest& req) {
  if (ctx.done()) return fail(ctx.err());
  auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kDirectoryTimeout);
  if (auto left = ctx.remaining()) {
    limit = std::min(limit, std::chrono::duration_cast<std::chrono::milliseconds>(*left));
    if (limit.count() <= 0) return fail(ctx.err());
  }

  auto handle = pool_->take();
  if (!handle->ok()) return fail("curl: cannot make a handle");
  CURL* e = handle->easy;
  // A reset keeps the connection cache but forgets every option of the last request.
  curl_easy_reset(e);

  CurlList headers;
  // libcurl's own Accept and Expect headers are switched off: a directory
  // request carries only the headers named here.
  bool ok = headers.add("Accept:") && headers.add("Expect:");
  for (const auto& [name, value] : req.headers)
    ok = ok && headers.add(std::string(name).append(": ").append(value));
  if (!ok) return fail("curl: out of memory");

  Transfer t{&ctx, req.maxBody, {}, false};
  const std::string userAgent(kDirectoryUserAgent);
  curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  // Transparent gzip, as the answers of the directories can be large.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  if (req.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.c_str());
  } else if (req.method != "GET") {
    return fail("unsupported method " + req.method);
  }

  // The loop wakes at least every kCancelCheckInterval, so a context that
  // ends while the peer is silent ends the request within that time.
  const CurlOutcome run = runTransfer(*handle, ctx, kCancelCheckInterval);

  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // The handle holds no pointer into this call's state once the options
  // pointing here are gone; a handle stopped half-way is not reused.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
  const bool reusable = run.finished && run.result == CURLE_OK;
  if (reusable) pool_->give(std::move(handle));

  if (run.cancelled || (run.finished && run.result == CURLE_ABORTED_BY_CALLBACK)) {
    return fail(ctx.err());
  }
  if (run.multiError != CURLM_OK)
    return fail(std::string("curl: ") + curl_multi_strerror(run.multiError));
  if (!run.finished) return fail("curl: the transfer did not finish");
  if (run.result != CURLE_OK && (run.result != CURLE_WRITE_ERROR || !t.cut)) {
    return fail(std::string("curl: ") + curl_easy_strerror(run.result));
  }
  return DirectoryResponse{static_cast<int>(status), std::move(t.body)};
}

DirectoryClient& directoryClient() {
  static DirectoryClient client;
  return client;
}

}  // namespace pemberlox
