// The visible text of a web page as lines, for finding statements about its
// people: scripts, styles, drawings, quotations and testimonial or review
// blocks are dropped whole (a customer's words are no statement of the
// business), block elements end lines, other tags become blanks, character
// references are decoded. Patterns compiled once; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// Lines are at most this long; a longer one is running prose or a blob, and
// is dropped rather than cut.
inline constexpr size_t kMaxLineBytes = 599;

// A paragraph of a business's story may run longer than a statement line;
// longer ones are still dropped.
inline constexpr size_t kMaxParagraphBytes = 4000;

// The non-empty lines of visible text of `body` (valid UTF-8, as the page
// fetcher delivers it), in page order, blanks collapsed and trimmed, each at
// most `maxBytes` long.
std::vector<std::string> pageLines(std::string_view body, size_t maxBytes = kMaxLineBytes);

}  // namespace pemberlox
