// Name checks: whether a text found next to a role word, or in a structured
// data record, is a person's name, judged by the built-in word lists and the
// site's own e-mail addresses; and the key under which sightings of one person
// merge. A wrong name is worse than none, so the checks lean towards refusing.
// Pure functions over read-only word sets; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// Strict: statements in page text, where words in front of a name ("Meet",
// "Call") are common; every leading word that is no known first name goes.
// Lenient: structured data, where the name field holds just the name; only
// leading business words go.
enum class NameCheck { kStrict, kLenient };

// The accepted name (two to four words joined by single spaces) in `text`,
// after dropping unwanted leading words; empty when there is none. `locals`
// are the local parts of the site's e-mail addresses.
std::string validName(std::string_view text, NameCheck strictness,
                      const std::vector<std::string>& locals);

// True when one of `locals` is made from the name `words` (two or more):
// "maria", "maria.l...", "maria_...", "marialopez", "mlopez", "lopez".
bool emailMatches(std::span<const std::string_view> words, const std::vector<std::string>& locals);

// True when the first word of `name`, up to its first hyphen, is a known first
// name in any letter case.
bool knownFirst(std::string_view name);

// The key under which candidates merge: trimmed, blanks made single spaces,
// lower-cased.
std::string personKey(std::string_view name);

}  // namespace pemberlox
