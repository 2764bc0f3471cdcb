#include "api/http_exchange.h"

#include <algorithm>
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "api/answer_writer.h"
#include "api/framing.h"
#include "api/json_io.h"
#include "api/request_body.h"
#include "api/request_head.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kRangeHeader = "Range";
constexpr const char* kExpectHeader = "Expect";
constexpr std::string_view kContinueExpected = "100-continue";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// The methods whose requests may carry a body that the handler takes; a
// body on any other is left unread.
constexpr std::array<std::string_view, 4> kBodyMethods = {"POST", "PUT", "PATCH", "DELETE"};

// Makes `res` the error answer for `status`; true when the connection must
// end after it.
bool refuse(httplib::Response& res, int status) {
  const Refusal refusal = refusalFor(status);
  writeErr(res, refusal.error);
  res.status = status;
  return refusal.close;
}

// Answers a parsed request into `res`; true when the stream is left out of
// step with request boundaries.
bool respond(const ExchangeContext& ctx, httplib::Request& req, httplib::Stream& stream,
             httplib::Response& res) {
  if (req.has_header(kRangeHeader)) {
    std::optional<httplib::Ranges> ranges = parseByteRanges(req.get_header_value(kRangeHeader));
    if (!ranges) return refuse(res, kStatusRangeNotSatisfiable) || announcesBody(req);
    req.ranges = std::move(*ranges);
  }
  // A request whose length or host cannot be told for sure is not routed at
  // all; its body, if any, stays unread.
  if (const std::optional<Error> bad = checkFraming(req, kMaxBodyBytes)) {
    writeErr(res, *bad);
    return true;
  }
  if (std::ranges::find(kBodyMethods, req.method) == kBodyMethods.end()) {
    handleRequest(ctx.app, ctx.routes, req, res);
    return announcesBody(req);
  }
  if (refusedByGuards(ctx.app, ctx.routes, req, res)) return announcesBody(req);
  if (req.get_header_value(kExpectHeader) == kContinueExpected && !writeAll(stream, kContinue)) {
    return true;
  }
  std::string body;
  if (!readRequestBody(stream, req, kMaxBodyBytes, body)) {
    writeErr(res, bodyReadError(req));
    return true;
  }
  req.body = std::move(body);
  dispatchRequest(ctx.app, ctx.routes, req, res);
  return false;
}

}  // namespace

After serveExchange(const ExchangeContext& ctx, std::string_view head, httplib::Stream& stream) {
  std::expected<httplib::Request, int> parsed = parseRequestHead(head);
  httplib::Request req = parsed ? std::move(*parsed) : httplib::Request();
  httplib::Response res;
  bool outOfStep = true;
  if (!parsed) {
    refuse(res, parsed.error());
  } else {
    try {
      outOfStep = respond(ctx, req, stream, res);
    } catch (...) {
      // A handler's fault: the request is answered all the same.
      res = httplib::Response();
      outOfStep = true;
      refuse(res, kStatusInternalServerError);
    }
  }
  if (res.status >= kStatusBadRequest && res.body.empty() && !res.content_provider_) {
    outOfStep = refuse(res, res.status) || outOfStep;
  }
  const Written written =
      writeAnswer(stream, req, res, outOfStep || clientEndsConnection(req), ctx.keepAlive);
  if (outOfStep) return After::kDrainAndClose;
  return written == Written::kKeepOpen ? After::kNextRequest : After::kClose;
}

After refuseHeadTooLarge(httplib::Stream& stream) {
  httplib::Response res;
  refuse(res, kStatusHeadTooLarge);
  const Written written = writeAnswer(stream, httplib::Request(), res, /*close=*/true, {});
  return written == Written::kFailed ? After::kClose : After::kDrainAndClose;
}

}  // namespace pemberlox
