// Fuzz target for the JSON reader: any bytes must parse or fail cleanly, the
// same way whether the text must be one whole document or not; a parsed
// value must survive the record readers, and writing it with JsonWriter must
// give text that parses back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"
#include "base/json_writer.h"
#include "fuzz_check.h"

namespace {

using pemberlox::JsonValue;

void write(pemberlox::JsonWriter& w, const JsonValue& v) {
  switch (v.GetType()) {
    case rapidjson::kNullType:
      w.null();
      break;
    case rapidjson::kFalseType:
      w.boolean(false);
      break;
    case rapidjson::kTrueType:
      w.boolean(true);
      break;
    case rapidjson::kStringType:
      w.string({v.GetString(), v.GetStringLength()});
      break;
    case rapidjson::kNumberType:
      if (v.IsInt64()) {
        w.integer(v.GetInt64());
      } else {
        w.number(v.GetDouble());
      }
      break;
    case rapidjson::kArrayType:
      w.beginArray();
      for (const auto& e : v.GetArray()) write(w, e);
      w.endArray();
      break;
    case rapidjson::kObjectType:
      w.beginObject();
      for (const auto& m : v.GetObject()) {
        w.key({m.name.GetString(), m.name.GetStringLength()});
        write(w, m.value);
      }
      w.endObject();
      break;
  }
}

// Equal values; numbers compare by their double value, since a value such
// as 1e2 reads back as the integer 100 and an unsigned may become a double.
bool same(const JsonValue& a, const JsonValue& b) {
  if (a.IsNumber() && b.IsNumber()) return a.GetDouble() == b.GetDouble();
  if (a.GetType() != b.GetType()) return false;
  if (a.IsString()) {
    return std::string_view(a.GetString(), a.GetStringLength()) ==
           std::string_view(b.GetString(), b.GetStringLength());
  }
  if (a.IsArray()) {
    if (a.Size() != b.Size()) return false;
    for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
      if (!same(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.IsObject()) {
    if (a.MemberCount() != b.MemberCount()) return false;
    auto ia = a.MemberBegin();
    auto ib = b.MemberBegin();
    for (; ia != a.MemberEnd(); ++ia, ++ib) {
      if (!same(ia->name, ib->name) || !same(ia->value, ib->value)) return false;
    }
    return true;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pemberlox::JsonDocument doc;
  const pemberlox::Status first = pemberlox::parseJSON(text, doc);

  // A whole document is the first value with nothing but white space after
  // it: it reads as the same value, and it is refused for its tail only when
  // the first value alone reads.
  pemberlox::JsonDocument whole;
  const pemberlox::Status all =
      pemberlox::parseJSON(text, whole, pemberlox::JsonRest::kWhiteSpaceOnly);
  if (all) pemberlox::check(first && same(doc, whole));
  if (!all && all.error().text().starts_with("The document root must not be followed")) {
    pemberlox::check(first.has_value());
  }
  if (!first) {
    pemberlox::check(!all && all.error().text() == first.error().text());
    return 0;
  }

  std::string s;
  int64_t i = 0;
  double d = 0;
  bool b = false;
  pemberlox::Timestamp t;
  std::vector<std::string> list;
  std::map<std::string, std::string> map;
  std::optional<std::string> os;
  (void)pemberlox::JsonFields(doc, "Fuzz")
      .str("name", s)
      .integer("reviews", i)
      .number("rating", d)
      .boolean("enriched", b)
      .time("foundAt", t)
      .strings("emails", list)
      .stringMap("socials", map)
      .optStr("status", os)
      .status();

  for (bool indent : {false, true}) {
    std::string out;
    pemberlox::JsonWriter w(out, indent);
    write(w, doc);
    // A number read is always finite: one beyond a double is refused.
    pemberlox::check(!w.error());
    pemberlox::JsonDocument again;
    pemberlox::check(pemberlox::parseJSON(out, again) && same(doc, again));
  }
  return 0;
}
