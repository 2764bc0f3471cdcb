// Fuzz target for the server's request framing: the bytes are what a client
// sent on one connection, served one exchange after another as the server
// serves them (the accept loop's head limit, then serveExchange over an
// in-memory stream), with a small route table behind. Whatever the bytes,
// every exchange writes exactly one answer: a status line with a status the
// server gives, header fields, and a body framed by its length or by chunks
// (or by the connection's end, which the answer then announces), after at
// most one "100 Continue". The answer says "Connection: close" exactly when
// the exchange ends the connection, and a head over the limit is answered 431.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "api/answer_writer.h"
#include "api/app.h"
#include "api/connection.h"
#include "api/control.h"
#include "api/http_exchange.h"
#include "api/memory_stream.h"
#include "api/request_head.h"
#include "fuzz_check.h"
#include "store/store.h"
#include "store/temp_dir_testing.h"

namespace {

using pemberlox::check;

// Small, so that inputs reach the limit without being large.
constexpr size_t kMaxHeadBytes = 16 * 1024;
// Enough requests on one connection to reach every state a kept-alive one
// can be in.
constexpr int kMaxExchanges = 64;
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
constexpr int kKnownStatuses[] = {200, 206, 301, 400, 403, 404, 413, 414, 416, 431, 500};
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr std::string_view kPieces[] = {"first ", "second ", "third"};

// POST /api/echo: the body back.
void handleEcho(pemberlox::App&, const httplib::Request& req, httplib::Response& res,
                const pemberlox::PathParams&) {
  res.status = 200;
  res.set_content(req.body, "application/octet-stream");
}

// Answers in pieces from a content provider: chunked by the server, or (for
// "?raw") as they are, ended by the connection's end.
void handlePieces(pemberlox::App&, const httplib::Request& req, httplib::Response& res,
                  const pemberlox::PathParams&) {
  res.status = 200;
  const auto provider = [](size_t offset, httplib::DataSink& sink) {
    size_t at = 0;
    for (std::string_view piece : kPieces) {
      if (offset == at) return sink.write(piece.data(), piece.size());
      at += piece.size();
    }
    sink.done();
    return true;
  };
  if (req.has_param("raw")) {
    res.set_content_provider("text/plain", provider);
  } else {
    res.set_chunked_content_provider("text/plain", provider);
  }
}

// PUT /api/fail: a handler that throws.
void handleFail(pemberlox::App&, const httplib::Request&, httplib::Response&,
                const pemberlox::PathParams&) {
  throw std::runtime_error("handler failed");
}

const pemberlox::Route kRoutes[] = {
    {"GET", "/api/ping", false, pemberlox::handlePing},
    {"POST", "/api/echo", true, handleEcho},
    {"GET", "/api/pieces", false, handlePieces},
    {"PUT", "/api/fail", true, handleFail},
};

// An App over an empty store in a folder of its own, removed at exit; the
// handlers above leave it alone.
struct FuzzApp {
  pemberlox::TempDir dir;
  std::unique_ptr<pemberlox::Store> store = [this] {
    auto opened = pemberlox::OpenStore(dir.path());
    check(opened.has_value());
    return std::move(*opened);
  }();
  pemberlox::App app{*store, kToken, dir.path()};
};

pemberlox::App& fuzzApp() {
  static FuzzApp fuzz;
  return fuzz.app;
}

// Whether `body` is whole chunks ending with the last, empty one.
bool wholeChunks(std::string_view body) {
  for (;;) {
    const size_t lineEnd = body.find("\r\n");
    if (lineEnd == std::string_view::npos || lineEnd == 0) return false;
    size_t size = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + lineEnd, size, 16);
    if (ec != std::errc() || end != body.data() + lineEnd) return false;
    body.remove_prefix(lineEnd + 2);
    if (body.size() < size + 2 || body.substr(size, 2) != "\r\n") return false;
    body.remove_prefix(size + 2);
    if (size == 0) return body.empty();
  }
}

struct Answer {
  int status = 0;
  bool close = false;
};

// Checks that `out` is one whole answer (to a HEAD request when `head`).
Answer checkAnswer(std::string_view out, bool head) {
  if (out.starts_with(kContinue)) out.remove_prefix(kContinue.size());
  auto line = [&out] {
    const size_t end = out.find("\r\n");
    check(end != std::string_view::npos);
    const std::string_view l = out.substr(0, end);
    out.remove_prefix(end + 2);
    return l;
  };
  std::string_view status = line();
  check(status.starts_with("HTTP/1.1 ") && status.size() > 13 && status[12] == ' ');
  Answer a;
  check(std::from_chars(status.data() + 9, status.data() + 12, a.status).ptr == status.data() + 12);
  check(std::ranges::find(kKnownStatuses, a.status) != std::end(kKnownStatuses));
  check(status.substr(13) == pemberlox::reasonPhrase(a.status));
  std::optional<size_t> length;
  bool chunked = false;
  for (std::string_view field = line(); !field.empty(); field = line()) {
    const size_t colon = field.find(": ");
    check(colon != std::string_view::npos && colon > 0 &&
          field.find('\n') == std::string_view::npos);
    const std::string_view name = field.substr(0, colon);
    const std::string_view value = field.substr(colon + 2);
    if (name == "Content-Length") {
      check(!length);
      length.emplace();
      check(std::from_chars(value.data(), value.data() + value.size(), *length).ptr ==
            value.data() + value.size());
    }
    if (name == "Transfer-Encoding") chunked = value == "chunked";
    if (name == "Connection") a.close = value == "close";
  }
  if (head) {
    check(out.empty());
  } else if (length) {
    check(out.size() == *length);
  } else if (chunked) {
    check(wholeChunks(out));
  } else {
    check(a.close);  // the body ends with the connection
  }
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const pemberlox::ExchangeContext ctx{fuzzApp(), kRoutes, std::chrono::seconds(10)};
  pemberlox::MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < kMaxExchanges; ++i) {
    const std::string_view unread = stream.unread();
    const pemberlox::HeadState state = pemberlox::headState(unread, kMaxHeadBytes);
    if (state == pemberlox::HeadState::kIncomplete) return 0;  // the server waits for more
    const size_t before = stream.output().size();
    pemberlox::After after;
    bool head = false;
    if (state == pemberlox::HeadState::kTooLarge) {
      after = pemberlox::refuseHeadTooLarge(stream);
    } else {
      const std::string headBytes(unread.substr(0, pemberlox::requestHeadSize(unread)));
      stream.skip(headBytes.size());
      const auto parsed = pemberlox::parseRequestHead(headBytes);
      head = parsed && parsed->method == "HEAD";
      after = pemberlox::serveExchange(ctx, headBytes, stream);
    }
    const Answer a = checkAnswer(std::string_view(stream.output()).substr(before), head);
    check((a.status == 431) == (state == pemberlox::HeadState::kTooLarge));
    check(a.close == (after != pemberlox::After::kNextRequest));
    if (after != pemberlox::After::kNextRequest) return 0;
  }
  return 0;
}
