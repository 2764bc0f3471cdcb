// splitQuery: a search in plain words ("plumbers in Austin, TX") as the kind
// of business and the place. The last separator word (in, near, around, at)
// decides; without one, the first comma does. Pure function; thread-safe
// (its pattern is compiled once and only read).
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

struct QueryParts {
  std::string kind;
  std::string place;  // empty when the search names none
};

QueryParts splitQuery(std::string_view query);

}  // namespace pemberlox
