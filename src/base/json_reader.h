// Reading JSON from outside (the data file, request bodies, services'
// answers) with RapidJSON. parseJSON reads the first JSON value of a text and
// either ignores what follows or refuses anything but white space after it;
// its error texts are the parser's own, with an input that ends too early
// reported as "unexpected end of JSON input". Numbers are converted by
// readJsonNumber, never by RapidJSON itself.
//
// Documents are read into an arena of their own (JsonArena, json_arena.h),
// and their records are decoded with JsonFields (json_fields.h); both come
// with this header. Readers that fill their own records as the text goes by
// use parseJSONEvents instead. Free functions are thread-safe; a document
// belongs to one thread at a time.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/json_arena.h"
#include "base/json_fields.h"
#include "base/json_number.h"

namespace pemberlox {

// What may stand after the first JSON value of a text.
enum class JsonRest {
  kIgnored,         // anything: request bodies and services' answers
  kWhiteSpaceOnly,  // a whole document, such as the data file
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

}  // namespace pemberlox
