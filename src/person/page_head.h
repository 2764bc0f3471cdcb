// What a page says about itself in its head: its title and its description
// (<meta name="description">), as text with character references decoded and
// blanks collapsed. Sites often name their owner there and nowhere else in
// plain words. Patterns compiled once; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// The text of the first <title> element, or empty text.
std::string pageTitle(std::string_view body);

// The content of the first <meta name="description"> (any letter case, either
// attribute first), or empty text.
std::string pageDescription(std::string_view body);

}  // namespace pemberlox
