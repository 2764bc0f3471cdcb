// Reading JSON from outside (the data file, request bodies, services'
// answers) with RapidJSON. parseJSON reads the first JSON value of a text and
// ignores what follows; its error texts are the parser's own, with an input
// that ends too early reported as "unexpected end of JSON input".
//
// JsonFields reads the known keys of one object into a record's fields: a key
// that is missing or null leaves the field alone, unknown keys are ignored,
// and a value of the wrong type for a known key is a decode error such as
// "json: cannot read number into field status of type string". Stateless
// helpers; thread-safe.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/timestamp.h"

namespace pemberlox {

using JsonValue = rapidjson::Value;
using JsonDocument = rapidjson::Document;

// Parses the first JSON value of `text` into `doc`. Invalid UTF-8 inside
// strings is replaced by U+FFFD rather than refused.
Status parseJSON(std::string_view text, JsonDocument& doc);

// The JSON type name of a value as the error texts use it: "string",
// "number", "bool", "array", "object", "null".
const char* jsonTypeName(const JsonValue& v);

class JsonFields {
 public:
  // `v` must outlive the reader; `record` names the record in error texts.
  // A value that is not an object is an error reported by ok() / error().
  JsonFields(const JsonValue& v, std::string_view record);

  JsonFields& str(const char* key, std::string& out);
  JsonFields& integer(const char* key, int64_t& out);
  JsonFields& integer(const char* key, int& out);
  JsonFields& number(const char* key, double& out);
  JsonFields& boolean(const char* key, bool& out);
  JsonFields& time(const char* key, Timestamp& out);
  // Present-or-absent fields, for patches: null and missing give nullopt.
  JsonFields& optStr(const char* key, std::optional<std::string>& out);
  JsonFields& optInteger(const char* key, std::optional<int64_t>& out);
  JsonFields& optBoolean(const char* key, std::optional<bool>& out);
  // Arrays and maps of text. An array of null reads as empty; a null element is "".
  JsonFields& strings(const char* key, std::vector<std::string>& out);
  JsonFields& stringMap(const char* key, std::map<std::string, std::string>& out);
  // Any other shape: `fn(const JsonValue&)` returns Status; called only when
  // the key is present and not null.
  template <typename Fn>
  JsonFields& custom(const char* key, Fn fn) {
    if (error_) return *this;
    if (const JsonValue* v = find(key)) {
      Status s = fn(*v);
      if (!s) error_ = s.error();
    }
    return *this;
  }

  bool ok() const { return !error_; }
  const std::optional<Error>& error() const { return error_; }
  Status status() const;

  // The member named `key`, or nullptr when missing or null.
  const JsonValue* find(const char* key) const;
  // Records the type error for `key` (used by custom readers).
  void typeError(const char* key, const JsonValue& got, const char* want);

 private:
  const JsonValue& v_;
  std::string record_;
  std::optional<Error> error_;
};

}  // namespace pemberlox
