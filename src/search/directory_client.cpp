#include "search/directory_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace pemberlox {
namespace {

using Clock = std::chrono::steady_clock;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One connection's worth of libcurl state: the multi handle keeps the
// connection cache, so a handle pair that goes back to the pool keeps its
// connection for the next request.
struct Handle {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;

  Handle() : multi(curl_multi_init()), easy(curl_easy_init()) {}
  ~Handle() {
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return multi && easy; }
};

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

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (!next) return false;
    list = next;
    return true;
  }
};

}  // namespace

struct DirectoryClient::Pool {
  std::mutex mu;
  std::vector<std::unique_ptr<Handle>> idle;  // guarded by mu

  std::unique_ptr<Handle> take() {
    {
      std::lock_guard lock(mu);
      if (!idle.empty()) {
        auto h = std::move(idle.back());
        idle.pop_back();
        return h;
      }
    }
    return std::make_unique<Handle>();
  }
  void give(std::unique_ptr<Handle> h) {
    std::lock_guard lock(mu);
    if (idle.size() < kMaxIdleConnections) idle.push_back(std::move(h));
  }
};

DirectoryClient::DirectoryClient() : pool_(std::make_unique<Pool>()) {
  initCurlOnce();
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

  HeaderList headers;
  // libcurl's own Accept and Expect headers are switched off: a directory
  // request carries only the headers named here.
  bool ok = headers.add("Accept:") && headers.add("Expect:");
  for (const auto& [name, value] : req.headers) ok = ok && headers.add(name + ": " + value);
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
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.list);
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

  CURLM* m = handle->multi;
  if (curl_multi_add_handle(m, e) != CURLM_OK) return fail("curl: cannot start the request");
  // The multi loop wakes at least every kCancelCheckInterval, so a context
  // that ends while the peer is silent ends the request within that time.
  const int waitMs = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kCancelCheckInterval).count());
  bool cancelled = false;
  CURLMcode mc = CURLM_OK;
  for (;;) {
    int running = 0;
    mc = curl_multi_perform(m, &running);
    if (mc != CURLM_OK || running == 0) break;
    if (ctx.done()) {
      cancelled = true;
      break;
    }
    mc = curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    if (mc != CURLM_OK) break;
  }
  CURLcode result = CURLE_OK;
  bool finished = false;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
      result = msg->data.result;
      finished = true;
    }
  }
  curl_multi_remove_handle(m, e);

  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // The handle holds no pointer into this call's state once the options
  // pointing here are gone; a handle stopped half-way is not reused.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
  const bool reusable = finished && result == CURLE_OK;
  if (reusable) pool_->give(std::move(handle));

  if (cancelled || (finished && result == CURLE_ABORTED_BY_CALLBACK)) return fail(ctx.err());
  if (mc != CURLM_OK) return fail(std::string("curl: ") + curl_multi_strerror(mc));
  if (!finished) return fail("curl: the transfer did not finish");
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && t.cut)) {
    return fail(std::string("curl: ") + curl_easy_strerror(result));
  }
  return DirectoryResponse{static_cast<int>(status), std::move(t.body)};
}

DirectoryClient& directoryClient() {
  static DirectoryClient client;
  return client;
}

}  // namespace pemberlox
