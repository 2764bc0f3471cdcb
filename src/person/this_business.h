// The words that identify one business (from its name and its web host) and
// the test whether a text refers to that business, as in "Owner of Lopez
// Plumbing" on lopezplumbing.com. Guards the finder against people who hold a
// role at some other firm. Pure functions; thread-safe.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// Words of a business name that say nothing about which business it is.
inline constexpr std::array<std::string_view, 12> kBizStopWords = {
    "llc",      "inc",     "the",   "and",  "company", "co",
    "services", "service", "group", "corp", "ltd",     "of",
};

// The business's words: the lower-case words of `name` longer than two bytes
// that are no stop words, in order, then the first label of the host of
// `startURL` when it is longer than three bytes ("lopezplumbing").
std::vector<std::string> bizWords(std::string_view name, std::string_view startURL);

// True when `text` refers to the business with the words `biz`: it says "the
// company", "our company" or "this company", or its letters and digits run
// together contain a business word, or start a business word (five or more).
bool mentionsBusiness(std::string_view text, const std::vector<std::string>& biz);

}  // namespace pemberlox
