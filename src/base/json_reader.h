// Reading JSON from outside (the data file, request bodies, services'
// answers) with RapidJSON. parseJSON reads the first JSON value of a text and
// either ignores what follows or refuses anything but white space after it;
// its error texts are the parser's own, with an input that ends too early
// reported as "unexpected end of JSON input". Numbers are converted by
// readJsonNumber, never by RapidJSON itself.
//
// JsonFields reads the known keys of one object into a record's fields: a key
// that is missing or null leaves the field alone, unknown keys are ignored,
// and a value of the wrong type for a known key is a decode error such as
// "json: cannot read number into field Lead.status of type string".
// Documents are read into an arena of their own (JsonArena) that grows in
// large chunks, because a whole data file may be read as one. Readers that
// fill their own records as the text goes by use parseJSONEvents instead. Free functions
// are thread-safe; a document or a JsonFields belongs to one thread at a time.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json_number.h"
#include "base/timestamp.h"

namespace pemberlox {

// RapidJSON's allocator for documents: memory is handed out from chunks that
// double in size (64 KiB up to 64 MiB) and is given back only when the
// document goes. Large chunks are asked for as huge pages where the system
// offers them: a 135 MiB data file otherwise spends much of its load time in
// page faults.
class JsonArena {
 public:
  static const bool kNeedFree = false;

  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena() { release(); }

  void* Malloc(std::size_t size);
  void* Realloc(void* original, std::size_t originalSize, std::size_t newSize);
  static void Free(void*) {}

 private:
  struct Chunk;
  void addChunk(std::size_t atLeast);
  void release();

  Chunk* chunks_ = nullptr;  // newest first
  char* cur_ = nullptr;      // free space of the newest chunk: [cur_, end_)
  char* end_ = nullptr;
  std::size_t nextSize_ = 0;
};

using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonArena>;
using JsonValue = JsonDocument::ValueType;

// What may stand after the first JSON value of a text.
enum class JsonRest {
  kIgnored,        // anything: request bodies and services' answers
  kWhiteSpaceOnly, // a whole document, such as the data file
};

// Parses the first JSON value of `text` into `doc`; on an error `doc` keeps
// what it held. Invalid UTF-8 inside strings, and escapes of a lone surrogate
// ("\\ud83d" without its partner), become U+FFFD rather than being refused.
// Error offsets count bytes of the text after UTF-8 repair. A number beyond
// the largest double is refused ("Number too big to be stored in double.").
Status parseJSON(std::string_view text, JsonDocument& doc, JsonRest rest = JsonRest::kIgnored);

// The events of a parse, for readers that fill their records as the text goes
// by instead of building a document first. Strings and keys are valid only
// during the call. Returning false stops the parse, which then fails with an
// error of no use to show: the handler knows why it stopped.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool b) = 0;
  virtual bool number(const JsonNumber& n) = 0;
  virtual bool string(std::string_view s) = 0;
  virtual bool key(std::string_view k) = 0;
  virtual bool startObject() = 0;
  virtual bool endObject() = 0;
  virtual bool startArray() = 0;
  virtual bool endArray() = 0;
};

// Parses the first JSON value of `text` as parseJSON does (the same repair of
// UTF-8 and lone surrogates, the same rules for the rest and the same errors),
// handing each event to `events`.
Status parseJSONEvents(std::string_view text, JsonEvents& events,
                       JsonRest rest = JsonRest::kIgnored);

// The same for a text that comes in pieces, one after another: `next` gives
// the next piece (valid until the next call), an empty one at the end, or
// nullopt when the text cannot be had. Only for text that needs no repair:
// invalid UTF-8 or an escaped lone surrogate fails the parse like any other
// fault. True when the text held one value and the rule for the rest held;
// a caller that must word its errors reads the text whole with parseJSONEvents.
bool parseJSONEventsInPieces(const std::function<std::optional<std::string_view>()>& next,
                             JsonEvents& events, JsonRest rest = JsonRest::kIgnored);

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
