#include "search/split_query.h"

#include <re2/re2.h>

#include "base/ascii.h"
#include "base/utf8.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// The greedy first group lets the last separator word win:
// "Auto Repair Shops in Portland in Oregon" names the place Oregon.
constexpr const char* kSeparatorPattern = R"((?i)^(.*\S)\s+(?:in|near|around|at)\s+(\S.*)$)";

const RE2& separatorPattern() {
  static const RE2 re(kSeparatorPattern);
  return re;
}

}  // namespace

QueryParts splitQuery(std::string_view query) {
  // The pattern reads UTF-8; a broken byte counts as one replacement character.
  const std::string valid = isValidUtf8(query) ? std::string(query) : toValidUtf8(query);
  const std::string_view text = trimSpace(valid);
  std::string kind, place;
  if (RE2::PartialMatch(text, separatorPattern(), &kind, &place)) {
    return {std::string(trimSpace(kind)), std::string(trimSpace(place))};
  }
  // A comma that starts the text separates nothing from the place.
  if (size_t comma = text.find(','); comma != std::string_view::npos && comma > 0) {
    return {std::string(trimSpace(text.substr(0, comma))),
            std::string(trimSpace(text.substr(comma + 1)))};
  }
  return {std::string(text), ""};
}

}  // namespace pemberlox
