#include "person/page_lines.h"

#include <re2/re2.h>

#include <array>
#include <memory>

#include "base/html_entities.h"
#include "person/text.h"

namespace pemberlox {

namespace {

// The page patterns are large automata run over whole bodies of up to 1.5 MB
// by up to six workers; room for their DFA keeps them off the slow path.
constexpr int64_t kPatternMemory = 64 << 20;

// Elements removed with everything inside them, one pattern after the other.
constexpr std::array<const char*, 6> kDroppedElements = {
    "(?is)<script\\b.*?</script>",
    "(?is)<style\\b.*?</style>",
    "(?is)<noscript\\b.*?</noscript>",
    "(?is)<svg\\b.*?</svg>",
    "(?is)<blockquote\\b.*?</blockquote>",
    // An element whose class or id mentions a testimonial, review or quote,
    // up to the first closing tag of one of those element names.
    "(?is)<(?:div|section|li|article|figure|p)\\b[^>]*(?:class|id)\\s*=\\s*[\"'][^\"']*"
    "(?:testimonial|review|quote)[^\"']*[\"'][^>]*>.*?</(?:div|section|li|article|figure|p)>",
};
constexpr const char* kBlockTag =
    "(?i)<\\s*/?\\s*(?:p|div|br|li|ul|ol|h[1-6]|tr|td|th|section|article|header|footer|figure|"
    "figcaption|dd|dt|dl|table|nav|aside|main|hr)\\b[^>]*>";
constexpr const char* kAnyTag = "(?s)<[^>]+>";

RE2::Options patternOptions() {
  RE2::Options o;
  o.set_max_mem(kPatternMemory);
  return o;
}

struct Patterns {
  std::array<std::unique_ptr<RE2>, kDroppedElements.size()> dropped;
  RE2 blockTag{kBlockTag, patternOptions()};
  RE2 anyTag{kAnyTag, patternOptions()};
  Patterns() {
    for (size_t i = 0; i < dropped.size(); ++i)
      dropped[i] = std::make_unique<RE2>(kDroppedElements[i], patternOptions());
  }
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

}  // namespace

std::vector<std::string> pageLines(std::string_view body, size_t maxBytes) {
  const Patterns& p = patterns();
  std::string text(body);
  for (const auto& re : p.dropped) RE2::GlobalReplace(&text, *re, "\n");
  RE2::GlobalReplace(&text, p.blockTag, "\n");
  RE2::GlobalReplace(&text, p.anyTag, " ");
  const std::string decoded = decodeHtmlEntities(text);

  std::vector<std::string> lines;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string_view piece = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    const std::string collapsed = collapseBlanks(piece);
    const std::string_view line = trimSpace(collapsed);
    if (!line.empty() && line.size() <= maxBytes) lines.emplace_back(line);
  }
  return lines;
}

}  // namespace pemberlox
