// The Overpass API's JSON answer: the objects found and the server's remark.
// Decoding is strict, as for any answer the program cannot make sense of: a
// known key holding a value of the wrong type fails the whole answer, while
// unknown keys are ignored. Elements are read one at a time, straight from the
// parsed document, because an answer can hold tens of thousands of them; the
// views they give point into that document. Not thread-safe: one answer per
// thread.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/error.h"
#include "base/json_reader.h"
#include "search/osm_lead.h"

namespace pemberlox {

class OverpassAnswer {
 public:
  // Parses the first JSON value of `body` into `doc` (which must outlive the
  // answer) and checks its top level.
  static Result<OverpassAnswer> decode(std::string_view body, JsonDocument& doc);

  // The server's remark, present when the query ran into a problem.
  std::string_view remark() const { return remark_; }
  size_t size() const { return elements_ ? elements_->Size() : 0; }
  // Reads element `i` (< size()) into `out`, which must be a new element.
  // An error here fails the whole answer.
  Status element(size_t i, OsmElement& out) const;

 private:
  std::string_view remark_;
  const JsonValue* elements_ = nullptr;  // an array, or nullptr for none
};

}  // namespace pemberlox
