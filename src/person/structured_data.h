// Structured data: people named in a page's JSON-LD blocks (schema.org
// records), as a business's founder, owner, president or staff, or as a
// top-level or "@graph" Person with a job title. Authors, reviewers and
// sponsors are not the business's people and are never searched. Blocks that
// are not valid JSON are skipped. The walk itself is personFinder::walkLD;
// these are its pure helpers, thread-safe.
#pragma once

#include <string>

#include "base/json_reader.h"

namespace pemberlox {

// Nothing deeper than this below the top of a block is searched.
inline constexpr int kMaxLDDepth = 8;

// Text of a value: text itself (trimmed), an object's "name", an array's first
// element; empty for anything else.
std::string ldString(const JsonValue& v);

// True when an "@type" value names a Person: the text "Person" in any letter
// case, or an array with such an element.
bool ldIsPerson(const JsonValue& v);

}  // namespace pemberlox
