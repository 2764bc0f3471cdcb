// What the two readings of JSON text share: the whole text's (json_reader.cpp)
// and the one of text in pieces (json_pieces.cpp). Both run RapidJSON's
// parser with the same flags over a stream of their own and hand its events
// on to a JsonEvents with numbers converted by readJsonNumber, so the two
// give the same events for the same text. For those two files only, not for
// the readers of JSON; everything here is stateless or owned by one parse.
#pragma once

#include <rapidjson/reader.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/json_number.h"
#include "base/json_reader.h"

namespace pemberlox::json_internal {

// The parser stops after the first value (each reading looks at the rest) and
// hands numbers over as text, which DocumentBuilder converts. Iterative, so
// that a deeply nested body cannot overflow the stack.
inline constexpr unsigned kParseFlags = rapidjson::kParseStopWhenDoneFlag |
                                        rapidjson::kParseNumbersAsStringsFlag |
                                        rapidjson::kParseIterativeFlag;

// What RapidJSON asks of every input stream for writing, which only in-situ
// parsing uses; the program's streams are read-only.
struct ReadOnlyStream {
  char* PutBegin() { return nullptr; }
  void Put(char) {}
  void Flush() {}
  size_t PutEnd(char*) { return 0; }
};

// The parser is run with numbers as text, so these never arrive; a handler
// that inherits them refuses any that would.
struct NumbersAsTextOnly {
  bool Int(int) { return false; }
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }
};

// Passes the parser's events on to a JsonEvents, numbers converted by
// readJsonNumber as for a document.
class EventsAdapter : public NumbersAsTextOnly {
 public:
  explicit EventsAdapter(JsonEvents& events) : events_(events) {}

  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    const std::optional<JsonNumber> n = readJsonNumber({text, length});
    return n && events_.number(*n);
  }
  bool Null() { return events_.null(); }
  bool Bool(bool b) { return events_.boolean(b); }
  bool String(const char* s, rapidjson::SizeType length, bool) {
    return events_.string({s, length});
  }
  bool StartObject() { return events_.startObject(); }
  bool Key(const char* s, rapidjson::SizeType length, bool) { return events_.key({s, length}); }
  bool EndObject(rapidjson::SizeType) { return events_.endObject(); }
  bool StartArray() { return events_.startArray(); }
  bool EndArray(rapidjson::SizeType) { return events_.endArray(); }

 private:
  JsonEvents& events_;
};

inline bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace pemberlox::json_internal
