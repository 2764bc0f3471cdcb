// White space and letter case as the person finder reads names and titles out
// of web pages: Unicode white space (pages are full of no-break and wide
// spaces), runs of blanks, and letter case.
// Pure functions on UTF-8 text; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/white_space.h"

namespace pemberlox {

// The words of `s`: the pieces between runs of white space, in order.
std::vector<std::string_view> splitFields(std::string_view s);

// `s` with every run of blanks (space, tab, no-break space) made one space.
std::string collapseBlanks(std::string_view s);

// `s` in lower case by Unicode's simple mappings (base/lower_case.h), the rule
// the whole program lowers text by; invalid bytes are copied unchanged.
std::string lowerText(std::string_view s);
// `s` with its first character raised to the capital that lowerText lowers to
// it (Georgian letters stay small); other characters are copied unchanged.
std::string upperFirst(std::string_view s);

bool startsWithFoldAscii(std::string_view s, std::string_view prefix);

}  // namespace pemberlox
