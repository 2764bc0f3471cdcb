#include "api/json_io.h"

#include <malloc.h>

#include <algorithm>
#include <memory>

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

void writeLargeJSON(httplib::Response& res,
                    const std::function<std::optional<Error>(JsonWriter&)>& write) {
  // The last owner of the bytes frees them and hands the heap's free memory
  // back to the system: tens of MB that would otherwise stay with the process.
  std::shared_ptr<std::string> json(new std::string, [](std::string* bytes) {
    delete bytes;
    malloc_trim(0);
  });
  JsonWriter w(*json, /*indent=*/false);
  if (const std::optional<Error> err = write(w)) {
    writeEncoded(res, 200, std::string(), err);
    return;
  }
  // The line break goes out after the bytes rather than being appended to
  // them, which could copy them all into a larger buffer.
  static constexpr char kLineBreak = '\n';
  const size_t length = json->size() + 1;
  res.status = 200;
  res.set_content_provider(
      length, kJSONType,
      [json](size_t offset, size_t wanted, httplib::DataSink& sink) {
        if (offset < json->size()) {
          return sink.write(json->data() + offset, std::min(wanted, json->size() - offset));
        }
        return sink.write(&kLineBreak, 1);
      });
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
