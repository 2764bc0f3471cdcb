// The finder's two built-in word lists, built into the program from the data
// files beside this code: known first names (lower case, one per line) and
// business words (words of page text and business names that are no part of a
// person's name). Each is loaded into its set on first use, once, and only
// read afterwards: safe to use from any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace pemberlox {

inline constexpr std::string_view kFirstNamesFile = "first-names.txt";
inline constexpr std::string_view kBusinessWordsFile = "business-words.txt";

// Lets the sets be asked with a string_view without building a string.
struct WordHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

// Lower-case first names ("maria", "may").
const WordSet& firstNames();
// Lower-case business words ("plumbing", "may", "owner", "texas").
const WordSet& businessWords();

}  // namespace pemberlox
