/*
 * Answers ping with a fixed plain text, and quit with an OK answer followed by a delayed quit
 * signal.
 */
#include "api/control.h"

#include "api/json_io.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kPingBody = "pemberlox";
constexpr const char* kPlainText = "text/plain; charset=utf-8";

}  // namespace

void handlePing(App&, const httplib::Request&, httplib::Response& res, const PathParams&) {
  res.status = kStatusOK;
  res.set_content(kPingBody, kPlainText);
}

void handleQuit(App& app, const httplib::Request&, httplib::Response& res, const PathParams&) {
  writeOK(res);
  // Returns without waiting for the delay, since the answer goes out after the handler ends.
  app.quit.raiseAfter(kQuitDelay);
}

}  // namespace pemberlox
