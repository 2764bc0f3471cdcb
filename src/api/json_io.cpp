#include "api/json_io.h"

#include "base/http_status.h"

#include <algorithm>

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
    writeErr(res, &*encodingError, kStatusInternalServerError);
    return;
  }
  json.push_back('\n');
  res.status = status;
  res.set_content(json, kJSONType);
}

void writeErr(httplib::Response& res, const Error* err, int status) {
  std::string_view msg = kGenericErrorMessage;
  if (err != nullptr) msg = err->userMsg() ? *err->userMsg() : err->text();
  std::string out;
  JsonWriter w(out, /*indent=*/false);
  w.beginObject();
  w.stringField("error", msg);
  w.endObject();
  out.push_back('\n');
  res.status = status;
  res.set_content(out, kJSONType);
}

}  // namespace pemberlox
