/*
 * Runs libcurl transfers on handle pairs that a pool keeps for reuse. A caller takes a pair, sets
 * its easy handle's options, passes it to runTransfer and gives it back, so open connections can
 * serve the next request.
 */
#include "base/curl.h"

namespace pemberlox {

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlList::add(const std::string& item) {
  // A failed append returns null and leaves the old list intact; assigning that null to list_
  // would leak it.
  curl_slist* next = curl_slist_append(list_, item.c_str());
  if (next == nullptr) return false;
  list_ = next;
  return true;
}

CurlHandle::CurlHandle() {
  initCurl();
  easy = curl_easy_init();
  multi = curl_multi_init();
}

CurlHandle::~CurlHandle() {
  if (easy) curl_easy_cleanup(easy);
  if (multi) curl_multi_cleanup(multi);
}

std::unique_ptr<CurlHandle> CurlHandlePool::take() {
  {
    std::lock_guard lock(mu_);
    if (!idle_.empty()) {
      auto h = std::move(idle_.back());
      idle_.pop_back();
      return h;
    }
  }
  return std::make_unique<CurlHandle>();
}

void CurlHandlePool::give(std::unique_ptr<CurlHandle> h) {
  std::lock_guard lock(mu_);
  if (idle_.size() < maxIdle_) idle_.push_back(std::move(h));
}

CurlOutcome runTransfer(CurlHandle& h, const Context& ctx, std::chrono::milliseconds slice) {
  CurlOutcome out;
  out.multiError = curl_multi_add_handle(h.multi, h.easy);
  if (out.multiError != CURLM_OK) return out;
  const int sliceMs = static_cast<int>(slice.count());
  for (;;) {
    int running = 0;
    out.multiError = curl_multi_perform(h.multi, &running);
    if (out.multiError != CURLM_OK || running == 0) break;
    // Tested after perform, so a transfer that has just finished counts as finished even if the
    // context ended too.
    if (ctx.done()) {
      out.cancelled = true;
      break;
    }
    out.multiError = curl_multi_poll(h.multi, nullptr, 0, sliceMs, nullptr);
    if (out.multiError != CURLM_OK) break;
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(h.multi, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == h.easy) {
      out.finished = true;
      out.result = msg->data.result;
    }
  }
  // Reached on cancel and on error too, so the pair can be added again by a later call.
  curl_multi_remove_handle(h.multi, h.easy);
  return out;
}

}  // namespace pemberlox
