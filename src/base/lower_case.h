// Lower case as both the program and its page apply it: Unicode's simple
// lower-case mapping, code point by code point (no context, no language rule;
// "İ" becomes "i"). The page ships the same generated table, so a preview and
// an export of the same text agree on every character. Pure; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// The simple lower-case mapping of `cp` (`cp` itself when it has none).
char32_t lowerCodePoint(char32_t cp);

// `s` with every code point lowered by lowerCodePoint. Bytes that are not
// valid UTF-8 are copied as they are.
std::string lowerCase(std::string_view s);

// The lowest code point whose lower-case mapping is `small`, or `small` itself
// when none maps to it: the capital that lowerCase would have lowered to it.
char32_t capitalOf(char32_t small);

}  // namespace pemberlox
