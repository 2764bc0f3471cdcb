/*
 * Finds the title and description of a page with regular expressions and turns both into plain
 * text through asText, which gives empty text for anything too long.
 */
#include "person/page_head.h"

#include <re2/re2.h>

#include "base/html_entities.h"
#include "person/text.h"

namespace pemberlox {

namespace {

// Titles and descriptions longer than this are no summary of the page.
constexpr size_t kMaxHeadText = 599;

const RE2& titlePattern() {
  static const RE2 re("(?is)<title\\b[^>]*>(.*?)</title>");
  return re;
}
const RE2& metaPattern() {
  // After "description" only a quote, blank, slash or the tag's end may follow, so
  // "description-extra" does not match.
  static const RE2 re("(?is)(<meta\\s[^>]*\\bname\\s*=\\s*[\"']?description(?:[\"'\\s/][^>]*)?>)");
  return re;
}
const RE2& contentPattern() {
  static const RE2 re("(?is)\\bcontent\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')");
  return re;
}

std::string asText(std::string_view raw) {
  // Titles are often written over several source lines.
  const std::string decoded = decodeHtmlEntities(raw);
  std::string text;
  for (std::string_view word : splitFields(decoded)) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text.size() > kMaxHeadText ? "" : text;
}

}  // namespace

std::string pageTitle(std::string_view body) {
  re2::StringPiece inner;
  if (!RE2::PartialMatch(re2::StringPiece(body.data(), body.size()), titlePattern(), &inner)) {
    return "";
  }
  return asText({inner.data(), inner.size()});
}

std::string pageDescription(std::string_view body) {
  re2::StringPiece tag, doubleQuoted, singleQuoted;
  // The whole tag is captured first and searched for its content second, so the order of the
  // attributes does not matter.
  if (!RE2::PartialMatch(re2::StringPiece(body.data(), body.size()), metaPattern(), &tag) ||
      !RE2::PartialMatch(tag, contentPattern(), &doubleQuoted, &singleQuoted)) {
    return "";
  }
  // RE2 leaves the group that took no part with null data, which tells it apart from an empty
  // quoted value.
  const re2::StringPiece content = doubleQuoted.data() ? doubleQuoted : singleQuoted;
  return asText({content.data(), content.size()});
}

}  // namespace pemberlox
