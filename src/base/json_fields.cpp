#include "base/json_fields.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "base/json_number.h"

namespace pemberlox {

const char* jsonTypeName(const JsonValue& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return "bool";
    case rapidjson::kObjectType:
      return "object";
    case rapidjson::kArrayType:
      return "array";
    case rapidjson::kStringType:
      return "string";
    case rapidjson::kNumberType:
      return "number";
  }
  return "null";
}

JsonFields::JsonFields(const JsonValue& v, std::string_view record) : v_(v), record_(record) {
  if (!v.IsObject()) {
    error_ = Error("json: cannot read " + std::string(jsonTypeName(v)) + " into value of type " +
                   record_);
  }
}

const JsonValue* JsonFields::find(const char* key) const {
  if (!v_.IsObject()) return nullptr;
  const rapidjson::SizeType n = v_.MemberCount();
  if (n == 0) return nullptr;
  const size_t len = std::strlen(key);
  // Records are usually read in the order they were written, so the search
  // starts after the member found last and most lookups take one comparison.
  auto members = v_.MemberBegin();
  for (rapidjson::SizeType k = 0; k < n; ++k) {
    rapidjson::SizeType idx = cursor_ + k;
    if (idx >= n) idx -= n;
    const auto& m = members[idx];
    if (m.name.GetStringLength() == len && std::memcmp(m.name.GetString(), key, len) == 0) {
      cursor_ = idx + 1 < n ? idx + 1 : 0;
      return m.value.IsNull() ? nullptr : &m.value;
    }
  }
  return nullptr;
}

void JsonFields::typeError(const char* key, const JsonValue& got, const char* want) {
  if (error_) return;
  std::string field = record_.empty() ? std::string(key) : record_ + "." + key;
  error_ = Error("json: cannot read " + std::string(jsonTypeName(got)) + " into field " + field +
                 " of type " + want);
}

Status JsonFields::status() const {
  if (error_) return fail(*error_);
  return {};
}

namespace {

// A value's number as readJsonNumber gave it; nullopt for any other value.
std::optional<JsonNumber> numberOf(const JsonValue& v) {
  JsonNumber n;
  if (v.IsUint64()) {
    n.kind = JsonNumber::Kind::kUnsigned;
    n.u = v.GetUint64();
  } else if (v.IsInt64()) {
    n.kind = JsonNumber::Kind::kSigned;
    n.i = v.GetInt64();
  } else if (v.IsDouble()) {
    n.d = v.GetDouble();
  } else {
    return std::nullopt;
  }
  return n;
}

std::optional<std::string> asString(const JsonValue& v) {
  if (!v.IsString()) return std::nullopt;
  return std::string(v.GetString(), v.GetStringLength());
}

template <typename Int>
std::optional<Int> asInteger(const JsonValue& v) {
  const std::optional<JsonNumber> n = numberOf(v);
  if (!n) return std::nullopt;
  const std::optional<int64_t> i =
      integralValue(*n, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max());
  if (!i) return std::nullopt;
  return static_cast<Int>(*i);
}

std::optional<double> asNumber(const JsonValue& v) {
  if (!v.IsNumber()) return std::nullopt;
  return v.GetDouble();
}

std::optional<bool> asBool(const JsonValue& v) {
  if (!v.IsBool()) return std::nullopt;
  return v.GetBool();
}

}  // namespace

template <typename Out, typename Convert>
JsonFields& JsonFields::scalar(const char* key, const char* want, Out& out, Convert convert) {
  if (error_) return *this;
  if (const JsonValue* v = find(key)) {
    if (auto got = convert(*v)) {
      // Out may itself be an optional, filled from the converted one.
      out = std::move(*got);  // NOLINT(bugprone-optional-value-conversion)
    } else {
      typeError(key, *v, want);
    }
  }
  return *this;
}

JsonFields& JsonFields::str(const char* key, std::string& out) {
  return scalar(key, "string", out, asString);
}

JsonFields& JsonFields::integer(const char* key, int64_t& out) {
  return scalar(key, "integer", out, asInteger<int64_t>);
}

JsonFields& JsonFields::integer(const char* key, int& out) {
  return scalar(key, "integer", out, asInteger<int>);
}

JsonFields& JsonFields::number(const char* key, double& out) {
  return scalar(key, "number", out, asNumber);
}

JsonFields& JsonFields::boolean(const char* key, bool& out) {
  return scalar(key, "bool", out, asBool);
}

JsonFields& JsonFields::time(const char* key, Timestamp& out) {
  if (error_) return *this;
  if (const JsonValue* v = find(key)) {
    if (!v->IsString()) {
      typeError(key, *v, "time");
      return *this;
    }
    const std::string_view text(v->GetString(), v->GetStringLength());
    if (auto t = Timestamp::parse(text)) {
      out = *t;
    } else {
      std::string field = record_.empty() ? std::string(key) : record_ + "." + key;
      error_ = Error("json: field " + field + ": bad time stamp \"" + std::string(text) + "\"");
    }
  }
  return *this;
}

// Present-or-absent fields: cleared first, so null and missing give nullopt.
JsonFields& JsonFields::optStr(const char* key, std::optional<std::string>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "string", out, asString);
}

JsonFields& JsonFields::optInteger(const char* key, std::optional<int64_t>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "integer", out, asInteger<int64_t>);
}

JsonFields& JsonFields::optBoolean(const char* key, std::optional<bool>& out) {
  if (error_) return *this;
  out.reset();
  return scalar(key, "bool", out, asBool);
}

// A JSON null clears the list or map (the key is there, its value is "none"),
// while a missing key leaves it alone.
JsonFields& JsonFields::strings(const char* key, std::vector<std::string>& out) {
  if (error_) return *this;
  const JsonValue* v = find(key);
  if (!v) {
    if (v_.IsObject() && v_.HasMember(key)) out.clear();
    return *this;
  }
  if (!v->IsArray()) {
    typeError(key, *v, "array");
    return *this;
  }
  for (const auto& e : v->GetArray()) {
    if (!e.IsString() && !e.IsNull()) {
      typeError(key, e, "string");
      return *this;
    }
  }
  out.clear();
  out.reserve(v->Size());
  for (const auto& e : v->GetArray()) {
    if (e.IsNull()) {
      out.emplace_back();
    } else {
      out.emplace_back(e.GetString(), e.GetStringLength());
    }
  }
  return *this;
}

JsonFields& JsonFields::stringMap(const char* key, std::map<std::string, std::string>& out) {
  if (error_) return *this;
  const JsonValue* v = find(key);
  if (!v) {
    if (v_.IsObject() && v_.HasMember(key)) out.clear();
    return *this;
  }
  if (!v->IsObject()) {
    typeError(key, *v, "object");
    return *this;
  }
  for (const auto& m : v->GetObject()) {
    if (!m.value.IsString() && !m.value.IsNull()) {
      typeError(key, m.value, "string");
      return *this;
    }
  }
  out.clear();
  for (const auto& m : v->GetObject()) {
    std::string value;
    if (m.value.IsString()) value.assign(m.value.GetString(), m.value.GetStringLength());
    // A repeated key keeps its last value.
    out.insert_or_assign(std::string(m.name.GetString(), m.name.GetStringLength()),
                         std::move(value));
  }
  return *this;
}

}  // namespace pemberlox
