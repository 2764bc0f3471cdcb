/*
 * Checks the JSON routines on bare httplib request and response objects, with no server or socket
 * between them. Probe is the record that goes both ways: readError feeds a body through readJSON
 * and returns the outcome as text, and writeProbes makes answers large enough to be streamed. For
 * a streamed answer, drain plays the server's part: it calls the response's content provider until
 * the sink is told of the end or the provider gives up, then unchunk takes the framing off so that
 * the JSON can be compared with what writeJSON gives.
 */
#include "api/json_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <string>

#include "api/raw_http_testing.h"

namespace pemberlox {
namespace {

// The two functions below must stay in Probe's own namespace: readJSON and writeJSON are templates
// defined before them, so it is argument-dependent lookup on Probe that finds them.
struct Probe {
  std::string name;
  int64_t count = 0;
};

// The name given to JsonFields shows up in type errors, as in "field Probe.name of type string".
Status decodeJSON(const JsonValue& v, Probe& out) {
  return JsonFields(v, "Probe").str("name", out.name).integer("count", out.count).status();
}

void writeJSONValue(JsonWriter& w, const Probe& p) {
  w.beginObject();
  w.stringField("name", p.name);
  w.intField("count", p.count);
  w.endObject();
}

httplib::Request withBody(std::string body) {
  httplib::Request req;
  req.body = std::move(body);
  return req;
}

std::string readError(std::string body) {
  Probe p;
  Status s = readJSON(withBody(std::move(body)), p);
  return s ? "ok" : s.error().text();
}

TEST(ReadJSONTest, DecodesTheFirstValueAndIgnoresUnknownKeys) {
  Probe p;
  // The nested object under "extra" has to be skipped whole for "count" after it to be read, and
  // the second object must not replace "Ann" with "B".
  ASSERT_TRUE(readJSON(withBody(R"( {"name":"Ann","extra":{"a":[1]},"count":3} {"name":"B"})"), p));
  EXPECT_EQ(p.name, "Ann");
  EXPECT_EQ(p.count, 3);
}

TEST(ReadJSONTest, ErrorsAreTheDecodersOwnText) {
  EXPECT_EQ(readError("{"), "unexpected end of JSON input");
  EXPECT_EQ(readError(""), "unexpected end of JSON input");
  EXPECT_EQ(readError(R"({"name":5})"),
            "json: cannot read number into field Probe.name of type string");
}

TEST(ReadJSONTest, BodyIsCutAtTheLimit) {
  // The value would be complete one byte past the limit.
  const std::string head = R"({"name":")";
  // `head` is 9 bytes, so there are kMaxBodyBytes - 10 x's, and the closing quote and brace make 9
  // + (kMaxBodyBytes - 10) + 2 = kMaxBodyBytes + 1. The brace alone falls past the limit.
  std::string body = head + std::string(kMaxBodyBytes - head.size() - 1, 'x') + R"("})";
  ASSERT_EQ(body.size(), kMaxBodyBytes + 1);
  EXPECT_EQ(readError(body), "unexpected end of JSON input");
  // Exactly at the limit it is read whole.
  body.erase(head.size(), 1);
  ASSERT_EQ(body.size(), kMaxBodyBytes);
  EXPECT_EQ(readError(body), "ok");
}

TEST(WriteJSONTest, RecordsAndCallables) {
  httplib::Response res;
  writeJSON(res, Probe{"<a & b>", 2});
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res.body, "{\"name\":\"\\u003ca \\u0026 b\\u003e\",\"count\":2}\n");

  httplib::Response list;
  writeJSON(list, [](JsonWriter& w) {
    w.beginArray();
    w.integer(1);
    w.string("x");
    w.endArray();
  });
  EXPECT_EQ(list.body, "[1,\"x\"]\n");
}

TEST(WriteJSONTest, AValueThatCannotBeWrittenIsAnError) {
  httplib::Response res;
  // NaN has no JSON form. writeJSON encodes before it sets the status, so the error can still
  // become a 500.
  writeJSON(res, [](JsonWriter& w) { w.number(std::numeric_limits<double>::quiet_NaN()); });
  EXPECT_EQ(res.status, 500);
  EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
  EXPECT_TRUE(res.body.starts_with("{\"error\":")) << res.body;
}

// What a client of a streamed answer gets, with the provider run as the
// server runs it: the bytes as sent, the JSON they carry, and whether they
// ended whole (the last chunk seen and the sink told) or were cut.
struct Streamed {
  std::string sent;
  std::string json;
  bool whole = false;
  bool cut = false;
};

// The lambdas hold references to `out`, so the provider may use the sink only while this function
// runs.
Streamed drain(httplib::Response& res) {
  Streamed out;
  httplib::DataSink sink;
  sink.write = [&](const char* data, size_t n) {
    out.sent.append(data, n);
    return true;
  };
  sink.done = [&] { out.whole = true; };
  sink.is_writable = [] { return true; };
  while (!out.whole && !out.cut) {
    // The offset is the number of framed bytes sent so far. A false return means the answer was
    // broken off; the loop needs either that or done() to end.
    if (!res.content_provider_(out.sent.size(), 0, sink)) out.cut = true;
  }
  if (out.whole) {
    const std::optional<std::string> json = unchunk(out.sent);
    // EXPECT rather than ASSERT, because an ASSERT can't be used in a function that returns a
    // value.
    EXPECT_TRUE(json) << "not whole chunks: " << out.sent.substr(0, 40);
    out.json = json.value_or("");
  }
  return out;
}

// An array of `n` probes with names long enough that it spans several pieces.
void writeProbes(JsonWriter& w, int n) {
  w.beginArray();
  // Neighbours differ in letter and number, so a lost, doubled or swapped piece changes the JSON.
  // An element takes about 226 bytes, which for 40,000 gives the 9 MB used below.
  for (int i = 0; i < n; ++i) writeJSONValue(w, Probe{std::string(200, 'a' + i % 26), i});
  w.endArray();
}

TEST(WriteStreamedJSONTest, AnswerOfManyPiecesArrivesAsWriteJSONWouldWriteIt) {
  constexpr int kProbes = 40'000;  // about 9 MB, nine pieces
  httplib::Response whole;
  writeJSON(whole, [](JsonWriter& w) { writeProbes(w, kProbes); });

  // The encoding finishes without anybody reading: the connection never holds it up.
  std::promise<void> encoded;
  // Declared after `encoded` and so destroyed before it: the encoding thread still uses the
  // promise if the wait below fails and the test returns early.
  httplib::Response res;
  writeStreamedJSON(res, [&](JsonWriter& w) {
    writeProbes(w, kProbes);
    encoded.set_value();
    return w.error();
  });
  // Nothing has called the content provider yet, so an encoder that waited for its reader would
  // run into this timeout.
  ASSERT_EQ(encoded.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res.get_header_value("Transfer-Encoding"), "chunked");
  const Streamed got = drain(res);
  EXPECT_TRUE(got.whole);
  EXPECT_EQ(got.json.size(), whole.body.size());
  // Compared inside EXPECT_TRUE, so that a mismatch doesn't print two strings of 9 MB.
  EXPECT_TRUE(got.json == whole.body);

  httplib::Response empty;
  writeStreamedJSON(empty, [](JsonWriter& w) {
    w.beginArray();
    w.endArray();
    return w.error();
  });
  EXPECT_EQ(drain(empty).json, "[]\n");
}

TEST(WriteStreamedJSONTest, AnEncodingErrorCutsTheAnswerShort) {
  httplib::Response res;
  writeStreamedJSON(res, [](JsonWriter& w) {
    w.beginArray();
    for (int i = 0; i < 10'000; ++i) writeJSONValue(w, Probe{std::string(200, 'x'), i});
    // Infinity comes after more than 2 MB of good elements, when the 200 can no longer be taken
    // back. The writer must keep the error through endArray for `write` to return it.
    w.number(std::numeric_limits<double>::infinity());
    w.endArray();
    return w.error();
  });
  const Streamed got = drain(res);
  EXPECT_TRUE(got.cut);
  EXPECT_FALSE(got.whole);
  EXPECT_FALSE(unchunk(got.sent)) << "a cut answer must not read as whole";
}

TEST(WriteStreamedJSONTest, AClientThatLeavesEarlyStopsNothingElse) {
  // The answer is dropped after its first piece; the encoder is waited for and ends.
  std::atomic<bool> ended = false;
  {
    httplib::Response res;
    writeStreamedJSON(res, [&](JsonWriter& w) {
      writeProbes(w, 20'000);
      ended = true;
      return w.error();
    });
    httplib::DataSink sink;
    std::string first;
    sink.write = [&](const char* data, size_t n) {
      first.append(data, n);
      return true;
    };
    sink.done = [] {};
    sink.is_writable = [] { return true; };
    ASSERT_TRUE(res.content_provider_(0, 0, sink));
    EXPECT_FALSE(first.empty());
  }
  // Checked after the block, because it is the destruction of `res` that waits for the encoder.
  EXPECT_TRUE(ended);
}

TEST(WriteErrTest, ChoosesTheMessageAndTheStatusByKind) {
  // The words added by wrap() must not reach the client, while an error without a user sentence
  // shows its own text. The Case entries refer to these locals instead of copying them.
  const Error user = Error::user("Your SerpApi key isn't valid.");
  const Error wrappedUser = user.wrap("search").wrap("job");
  const Error notFound("lead not found", Error::Kind::kNotFound);
  const Error conflict("a search is already running", Error::Kind::kConflict);
  const Error disk = Error::fromErrno("write leads.json.tmp", ENOSPC);
  struct Case {
    const char* what;
    const Error& err;
    int status;
    std::string body;
  } cases[] = {
      {"user error", user, 400, R"({"error":"Your SerpApi key isn't valid."})"},
      {"wrapped user error", wrappedUser, 400, R"({"error":"Your SerpApi key isn't valid."})"},
      {"not found", notFound, 404, R"({"error":"lead not found"})"},
      {"conflict", conflict, 409, R"({"error":"a search is already running"})"},
      {"full disk", disk, 500, R"({"error":"write leads.json.tmp: no space left on device"})"},
  };
  for (const Case& c : cases) {
    httplib::Response res;
    writeErr(res, c.err);
    EXPECT_EQ(res.status, c.status) << c.what;
    EXPECT_EQ(res.get_header_value("Content-Type"), "application/json") << c.what;
    EXPECT_EQ(res.body, c.body + "\n") << c.what;
  }
}

}  // namespace
}  // namespace pemberlox
