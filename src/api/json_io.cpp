#include "api/json_io.h"

#include <algorithm>

#include "api/error_status.h"
#include "base/http_status.h"

namespace pemberlox {
namespace {

constexpr const char* kJSONType = "application/json";

}  // namespace

Status readJSONDocument(const httplib::Request& req, JsonDocument& doc) {
  std::string_view body = req.body;
  return parseJSON(body.substr(0, std::min(body.size(), kMaxBodyBytes)), doc);
}

void writeEncoded(httplib::Response& res, int status, std::string json,
                  const std::optional<Error>& encodingError) {
  if (encodingError) {
    // Whatever its kind, a value the program made that cannot be written is its own fault.
    writeErr(res, Error(encodingError->text()));
    return;
  }
  json.push_back('\n');
  res.status = status;
  res.set_content(json, kJSONType);
}

void writeErr(httplib::Response& res, const Error& err) {
  std::string out;
  JsonWriter w(out, /*indent=*/false);
  w.beginObject();
  w.stringField("error", err.shown());
  w.endObject();
  out.push_back('\n');
  res.status = statusOf(err);
  res.set_content(out, kJSONType);
}

void writeOK(httplib::Response& res) {
  writeJSON(res, [](JsonWriter& w) {
    w.beginObject();
    w.boolField("ok", true);
    w.endObject();
  });
}

}  // namespace pemberlox
