// The three routines every API handler uses: readJSON decodes a request body
// into a record, writeJSON writes a success answer and writeErr an error
// answer. Stateless; safe to call from any number of connection threads.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.h"
#include "base/json_reader.h"
#include "base/json_writer.h"

namespace pemberlox {

// At most this much of a request body is read; the server keeps no more than
// this either, so a larger body reaches the decoder cut off, as an incomplete value.
inline constexpr size_t kMaxBodyBytes = 10 * 1024 * 1024;

// Parses the first JSON value of the request body (at most kMaxBodyBytes of
// it; anything after the value is ignored). The error text is the parser's own.
Status readJSONDocument(const httplib::Request& req, JsonDocument& doc);

// Decodes the body into `target` through `decodeJSON(const JsonValue&, T&)`:
// unknown keys are ignored, and the decoder's error text comes back unchanged,
// of kind kInvalid, so that the handler answers 400 with it.
template <typename T>
Status readJSON(const httplib::Request& req, T& target) {
  JsonDocument doc;
  Status s = readJSONDocument(req, doc);
  if (s) s = decodeJSON(static_cast<const JsonValue&>(doc), target);
  if (!s) return fail(Error(s.error().text(), Error::Kind::kInvalid));
  return s;
}

// Writes `json` (one compact JSON value) as the answer, with one line break
// after it, under `status`. An encoding error in `w` turns into a 500 answer.
void writeEncoded(httplib::Response& res, int status, std::string json,
                  const std::optional<Error>& encodingError);

// A success answer: status 200, "application/json", compact JSON and a line
// break. `value` is a record written by `writeJSONValue(JsonWriter&, const T&)`
// or a callable that writes one value into the JsonWriter it is given.
template <typename T>
void writeJSON(httplib::Response& res, const T& value) {
  std::string out;
  JsonWriter w(out, /*indent=*/false);
  if constexpr (std::is_invocable_v<const T&, JsonWriter&>) {
    value(w);
  } else {
    writeJSONValue(w, value);
  }
  writeEncoded(res, 200, std::move(out), w.error());
}

// The same answer as writeJSON for a value too large to copy, sent while it
// is encoded: `write` writes it into a JsonWriter on a thread of its own and
// gives the writer's error, and the bytes go out in pieces as they are made,
// each freed once sent. The encoding never waits for the connection, so a
// lock that `write` holds is held for the encoding alone, however slowly the
// client reads; and the whole answer is never in memory at once while the
// client keeps up. The status is sent before the encoding ends: an encoding
// error cuts the answer short (the client sees a broken answer, never a
// shorter one that looks whole).
void writeStreamedJSON(httplib::Response& res,
                       const std::function<std::optional<Error>(JsonWriter&)>& write);

// An error answer {"error": message} under the status of the error's kind
// (statusOf). The message is the user error's sentence when one is anywhere
// in the chain, else the error's own text. Nothing is logged.
void writeErr(httplib::Response& res, const Error& err);

// The answer of an action with nothing else to tell: {"ok":true}.
void writeOK(httplib::Response& res);

}  // namespace pemberlox
