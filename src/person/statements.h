// Statements in page text that name a business's person next to a role:
// "Maria Lopez, Owner", "Maria Lopez (Co-Owner)", "Our founder Maria Lopez",
// "Owned and operated by Maria Lopez", or a name line beside a role line. The
// scan is personFinder::scanText; these are its guards, pure and thread-safe.
// The patterns are compiled once and shared read-only by all workers.
#pragma once

#include <cstddef>
#include <string_view>

namespace pemberlox {

// True when `before`, the text in front of a statement, marks it as the
// signature of a quotation: it holds a double quote (straight or curly) or
// ends with a dash, tilde or horizontal bar, as reviews signed
// "— Maria Lopez, Owner of ..." do.
bool looksLikeAttribution(std::string_view before);

// True when the role that ends at byte `roleEnd` of `line` is a whole word
// used as a title: not "Owners", "Owner’s" or "owner-run", and "Principal" not
// followed by a capitalised word ("Principal Engineer") unless "of" or "at".
bool roleEndsCleanly(std::string_view line, size_t roleEnd, std::string_view role);

}  // namespace pemberlox
