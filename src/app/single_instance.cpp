#include "app/single_instance.h"

#include <curl/curl.h>

#include <string>

#include <fmt/format.h>

#include "app/desktop.h"
#include "app/desktop_modules.h"
#include "base/curl.h"

namespace pemberlox {
namespace {

constexpr long kProbeTimeoutMs = 2000;
constexpr size_t kProbeBodyLimit = 64;
constexpr std::string_view kPingAnswer = "pemberlox";

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* body = static_cast<std::string*>(user);
  size_t len = size * n;
  if (body->size() + len > kProbeBodyLimit) return 0;  // longer than any right answer: stop
  body->append(data, len);
  return len;
}

}  // namespace

bool alreadyRunning(int port) {
  initCurl();
  CURL* h = curl_easy_init();
  if (!h) return false;
  std::string url = fmt::format("http://127.0.0.1:{}/api/ping", port);
  std::string body;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kProbeTimeoutMs);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");  // the probe is for this machine, never a proxy
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(h);
  curl_easy_cleanup(h);
  return rc == CURLE_OK && body == kPingAnswer;
}

void focusExisting() {
  // The running copy's window holds the program's name on the session bus; a
  // copy in the browser or headless holds none, and the user is told instead.
  if (hasDisplay()) {
    if (const window::GtkModule* gtk = busModule(); gtk && gtk->activateRunning()) return;
  }
  msgBox("Pemberlox is already open.", "Pemberlox", MsgBoxKind::Information);
}

}  // namespace pemberlox
