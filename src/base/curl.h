// libcurl as the program's HTTP clients drive it: the process-wide set-up
// done once, header lists that free themselves, a pool of idle handle pairs
// (each multi handle keeps its connections alive for the next request), and
// the one loop that runs a transfer until it ends or the caller's context
// does. initCurl() and CurlHandlePool are thread-safe; a CurlHandle and a
// CurlList belong to one thread at a time.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"

namespace pemberlox {

// curl_global_init, once per process, before the first handle is made.
void initCurl();

// A curl_slist that frees itself.
class CurlList {
 public:
  CurlList() = default;
  ~CurlList() { curl_slist_free_all(list_); }
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;

  // False when out of memory; the list is unchanged then.
  bool add(const std::string& item);
  curl_slist* get() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }

 private:
  curl_slist* list_ = nullptr;
};

// An easy handle and the multi handle it runs on.
struct CurlHandle {
  CurlHandle();
  ~CurlHandle();
  CurlHandle(const CurlHandle&) = delete;
  CurlHandle& operator=(const CurlHandle&) = delete;
  bool ok() const { return easy && multi; }

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
};

// Idle handle pairs kept for the next request, at most `maxIdle` of them.
class CurlHandlePool {
 public:
  explicit CurlHandlePool(size_t maxIdle) : maxIdle_(maxIdle) {}
  // An idle handle pair, or a new one (which may not be ok()).
  std::unique_ptr<CurlHandle> take();
  // Keeps `h` for a later take(), or frees it when enough are idle.
  void give(std::unique_ptr<CurlHandle> h);

 private:
  const size_t maxIdle_;
  std::mutex mu_;
  std::vector<std::unique_ptr<CurlHandle>> idle_;  // guarded by mu_
};

// How a transfer run by runTransfer ended.
struct CurlOutcome {
  bool finished = false;  // curl reported the transfer done, with `result`
  CURLcode result = CURLE_OK;
  bool cancelled = false;  // the context ended first
  CURLMcode multiError = CURLM_OK;
};

// Adds `h.easy` (its options set) to `h.multi`, runs it until it is done or
// `ctx` ends, looking at the context at least every `slice`, and takes it off
// the multi handle again.
CurlOutcome runTransfer(CurlHandle& h, const Context& ctx, std::chrono::milliseconds slice);

}  // namespace pemberlox
