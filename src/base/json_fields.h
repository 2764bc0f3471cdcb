// JsonFields reads the known keys of one object into a record's fields: a key
// that is missing or null leaves the field alone, unknown keys are ignored,
// and a value of the wrong type for a known key is a decode error such as
// "json: cannot read number into field Lead.status of type string". A
// JsonFields belongs to one thread at a time, as the document it reads does.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json_arena.h"
#include "base/timestamp.h"

namespace pemberlox {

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
  // Arrays and maps of text. A null array or map reads as empty; a null
  // element is "".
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
  // Reads `key` when present and not null: `convert` gives the value, or
  // nullopt for a value of the wrong type, reported as type `want`.
  template <typename Out, typename Convert>
  JsonFields& scalar(const char* key, const char* want, Out& out, Convert convert);

  const JsonValue& v_;
  std::string record_;
  std::optional<Error> error_;
  // Where find() starts looking: just after the member it found last.
  mutable rapidjson::SizeType cursor_ = 0;
};

}  // namespace pemberlox
