// JsonWriter: writes JSON in the exact bytes the data file and the API use.
// Keys come out in the order the caller writes them; strings escape < > & as
// \u003c \u003e \u0026 and U+2028, U+2029 as \u2028, \u2029, and each byte
// that does not begin a valid UTF-8 sequence becomes \ufffd; integers are written as integers and
// other numbers in the shortest form that reads back to the same value (plain decimal for
// magnitudes from 1e-6 up to 1e21, else exponent form like 1e+21, 1e-7).
// Indented form: two blanks per level, "key": value, empty containers as {}
// and [], no line break at the end. Compact form: no blanks at all.
// Not thread-safe; one writer per output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pemberlox {

class JsonWriter {
 public:
  // Appends to `out`, which the caller owns (and may reuse across saves).
  JsonWriter(std::string& out, bool indent);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // An object key; the value written next belongs to it.
  void key(std::string_view k);

  void string(std::string_view s);
  void integer(int64_t v);
  // NaN and infinities cannot be written: the writer records an error and writes null.
  void number(double v);
  void boolean(bool v);
  void null();

  // A key and its value in one call.
  void stringField(std::string_view k, std::string_view v);
  void intField(std::string_view k, int64_t v);
  void numberField(std::string_view k, double v);
  void boolField(std::string_view k, bool v);

  // After each object or array that leaves the output at `threshold` bytes or
  // more, calls `spill` with it, which may take its bytes away (leaving it
  // empty) to pass them on while the rest is written.
  void spillAt(std::size_t threshold, std::function<void(std::string&)> spill);

  // A writer to `out` that goes on with this one's current array after at
  // least one element: the elements it writes come with the separators and
  // indentation this one would give them, ready for splice().
  JsonWriter continuation(std::string& out) const;
  // Appends elements a continuation wrote, with its first error if any (the
  // earliest error stays), as the next elements of the current array.
  void splice(std::string_view encoded, const std::optional<Error>& error);

  // The first encoding error, if any (the caller then must not use the output).
  const std::optional<Error>& error() const { return error_; }

 private:
  void beforeValue();
  void newline();
  void maybeSpill() {
    if (spill_ && out_.size() >= spillThreshold_) spill_(out_);
  }

  std::string& out_;
  bool indent_;
  int depth_ = 0;
  bool first_ = true;  // no value yet in the current container
  bool afterKey_ = false;
  std::optional<Error> error_;
  std::size_t spillThreshold_ = 0;
  std::function<void(std::string&)> spill_;
};

// Appends `s` as a JSON string literal (quotes included), escaped as above.
void appendJsonString(std::string& out, std::string_view s);
// Appends `v` in the shortest form described above; false for NaN and infinities.
bool appendJsonNumber(std::string& out, double v);

}  // namespace pemberlox
