// keywordPattern: the kind of business as word stems for matching names and
// business tags ("Plumbers" -> plumb). Generic words (company, services,
// best, near...) and words under three letters never count. Pure functions;
// thread-safe (the word set is built once and only read).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// The stems in order of first appearance, each once; empty when nothing is
// left. Stems hold only a-z and 0-9.
std::vector<std::string> keywordPattern(std::string_view kind);

// The stems as one pattern alternation: "hair|salon".
std::string keywordAlternation(const std::vector<std::string>& stems);

}  // namespace pemberlox
