#include "base/json_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "base/json_number.h"
#include "base/json_reader_internal.h"
#include "base/utf8.h"

namespace pemberlox {

using json_internal::EventsAdapter;
using json_internal::isJsonSpace;
using json_internal::kParseFlags;
using json_internal::NumbersAsTextOnly;
using json_internal::ReadOnlyStream;

namespace {

constexpr const char* kUnexpectedEnd = "unexpected end of JSON input";
constexpr size_t kEscapeLength = 6;  // \\uXXXX

// A read-only stream over [begin, end) that needs no terminating NUL and
// notices when the parser looked past the last byte: an error raised there
// means the input ended too early.
class BoundedStream : public ReadOnlyStream {
 public:
  using Ch = char;
  BoundedStream(const char* begin, const char* end) : begin_(begin), cur_(begin), end_(end) {}

  Ch Peek() const {
    if (cur_ != end_) return *cur_;
    hitEnd_ = true;
    return '\0';
  }
  Ch Take() {
    if (cur_ != end_) return *cur_++;
    hitEnd_ = true;
    return '\0';
  }
  size_t Tell() const { return static_cast<size_t>(cur_ - begin_); }
  bool hitEnd() const { return hitEnd_; }

 private:
  const char* begin_;
  const char* cur_;
  const char* end_;
  mutable bool hitEnd_ = false;
};

// Passes the parser's events on to a document, except numbers, which come as
// text: RapidJSON's own conversion of a long or tiny number reads outside its
// tables (and gave wrong values or crashed), so readJsonNumber does it. The
// parser still checks each number's grammar and refuses integer parts and
// exponents far beyond a double, as before.
class DocumentBuilder : public NumbersAsTextOnly {
 public:
  explicit DocumentBuilder(JsonDocument& doc) : doc_(doc) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::optional<JsonNumber> n = readJsonNumber({text, length});
    if (!n) return false;  // the parser reports it at the number's first byte
    switch (n->kind) {
      case JsonNumber::Kind::kSigned:
        return doc_.Int64(n->i);
      case JsonNumber::Kind::kUnsigned:
        return doc_.Uint64(n->u);
      case JsonNumber::Kind::kDouble:
        return doc_.Double(n->d);
    }
    return false;
  }
  bool Null() { return doc_.Null(); }
  bool Bool(bool b) { return doc_.Bool(b); }
  bool String(const char* s, rapidjson::SizeType length, bool copy) {
    return doc_.String(s, length, copy);
  }
  bool StartObject() { return doc_.StartObject(); }
  bool Key(const char* s, rapidjson::SizeType length, bool copy) {
    return doc_.Key(s, length, copy);
  }
  bool EndObject(rapidjson::SizeType members) { return doc_.EndObject(members); }
  bool StartArray() { return doc_.StartArray(); }
  bool EndArray(rapidjson::SizeType elements) { return doc_.EndArray(elements); }

 private:
  JsonDocument& doc_;
};

std::string errorAt(rapidjson::ParseErrorCode code, size_t offset) {
  return std::string(rapidjson::GetParseError_En(code)) + " (at offset " + std::to_string(offset) +
         ")";
}

// Parses `text`, which is valid UTF-8: `run(parse)` calls `parse(handler)`
// with the handler of its choice, which runs the parser over the text into it
// and says whether the parse and the rule for the rest held.
template <typename Run>
Status parseValid(std::string_view text, JsonRest rest, Run run) {
  BoundedStream is(text.data(), text.data() + text.size());
  rapidjson::ParseResult result;
  size_t restAt = text.size();  // where something other than white space follows the value
  auto parse = [&](auto& handler) {
    rapidjson::Reader reader;
    result = reader.Parse<kParseFlags>(is, handler);
    if (result.IsError() || rest == JsonRest::kIgnored) return !result.IsError();
    restAt = is.Tell();
    while (restAt < text.size() && isJsonSpace(text[restAt])) ++restAt;
    return restAt == text.size();
  };
  run(parse);
  if (!result.IsError()) {
    if (restAt == text.size()) return {};
    return fail(errorAt(rapidjson::kParseErrorDocumentRootNotSingular, restAt));
  }
  // Only the handler stops the parser: on a number beyond a double.
  rapidjson::ParseErrorCode code = result.Code();
  if (code == rapidjson::kParseErrorTermination) code = rapidjson::kParseErrorNumberTooBig;
  // A number too large is found only after its last digit, which may be the
  // last byte; that is a bad value, not a short input.
  if (is.hitEnd() && code != rapidjson::kParseErrorNumberTooBig) return fail(kUnexpectedEnd);
  return fail(errorAt(code, result.Offset()));
}

// The code unit of the escape \\uXXXX at `p` (which has room for it), or -1.
int escapedUnit(const char* p) {
  if (p[0] != '\\' || p[1] != 'u') return -1;
  int v = 0;
  for (int i = 2; i < 6; ++i) {
    const int h = hexDigitValue(p[i]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Where the first escape of a surrogate without its partner ("\\ud83d" alone)
// starts, at or after `from`; npos when there is none. JavaScript writes such
// escapes for text cut inside an emoji; RapidJSON would refuse a lone high
// surrogate and store a lone low one as invalid UTF-8, so they are replaced by
// "\\ufffd", which keeps every offset in the text. Backslashes only occur in
// strings of valid JSON, and skipping each escape whole keeps "\\\\u..." apart.
size_t firstLoneSurrogate(std::string_view s, size_t from) {
  const char* const end = s.data() + s.size();
  const char* p = s.data() + from;
  while ((p = static_cast<const char*>(std::memchr(p, '\\', end - p))) != nullptr) {
    if (end - p < static_cast<std::ptrdiff_t>(kEscapeLength)) return std::string_view::npos;
    const int unit = escapedUnit(p);
    if (unit < 0xD800 || unit > 0xDFFF) {
      p += 2;
      continue;
    }
    if (unit <= 0xDBFF && end - p >= static_cast<std::ptrdiff_t>(2 * kEscapeLength)) {
      const int low = escapedUnit(p + kEscapeLength);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        p += 2 * kEscapeLength;
        continue;
      }
    }
    return static_cast<size_t>(p - s.data());
  }
  return std::string_view::npos;
}

// Runs parseValid over the text after the repair parseJSON describes.
template <typename Run>
Status parseRepaired(std::string_view text, JsonRest rest, Run run) {
  const bool validUtf8 = isValidUtf8(text);
  size_t lone = firstLoneSurrogate(text, 0);
  if (validUtf8 && lone == std::string_view::npos) return parseValid(text, rest, run);
  // Only a text that needs it is copied.
  std::string fixed = validUtf8 ? std::string(text) : toValidUtf8(text);
  if (!validUtf8) lone = firstLoneSurrogate(fixed, 0);
  while (lone != std::string_view::npos) {
    fixed.replace(lone, kEscapeLength, "\\ufffd");
    lone = firstLoneSurrogate(fixed, lone + kEscapeLength);
  }
  return parseValid(fixed, rest, run);
}

}  // namespace

Status parseJSON(std::string_view text, JsonDocument& doc, JsonRest rest) {
  return parseRepaired(text, rest, [&](auto& parse) {
    auto build = [&](JsonDocument& handler) {
      DocumentBuilder builder(handler);
      return parse(builder);
    };
    doc.Populate(build);
  });
}

Status parseJSONEvents(std::string_view text, JsonEvents& events, JsonRest rest) {
  return parseRepaired(text, rest, [&](auto& parse) {
    EventsAdapter adapter(events);
    parse(adapter);
  });
}

}  // namespace pemberlox
