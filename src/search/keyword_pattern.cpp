#include "search/keyword_pattern.h"

#include <algorithm>
#include <array>
#include <set>

#include "base/ascii.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

// Words that never name a kind of business.
constexpr std::array<std::string_view, 26> kGenericWords = {
    "companies", "company",   "businesses", "business", "services", "service", "firms",
    "firm",      "agencies",  "agency",     "local",    "best",     "top",     "near",
    "me",        "the",       "and",        "of",       "for",      "a",       "an",
    "small",     "providers", "provider",   "shops",    "stores"};

// Tried in this order; the first one that leaves a stem long enough is cut.
constexpr std::array<std::string_view, 5> kSuffixes = {"ies", "ing", "ers", "es", "s"};
constexpr size_t kShortestWord = 3;
constexpr size_t kShortestStem = 4;

const std::set<std::string_view>& genericWords() {
  static const std::set<std::string_view> words(kGenericWords.begin(), kGenericWords.end());
  return words;
}

bool wordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string stem(std::string word) {
  for (std::string_view suffix : kSuffixes) {
    if (word.size() >= suffix.size() + kShortestStem && word.ends_with(suffix)) {
      word.resize(word.size() - suffix.size());
      break;
    }
  }
  return word;
}

}  // namespace

std::vector<std::string> keywordPattern(std::string_view kind) {
  // Everything but a-z and 0-9 separates words; a letter outside ASCII is
  // never part of one, so working on bytes is enough.
  std::string text = lowerAscii(kind);
  for (char& c : text) {
    if (!wordByte(c)) c = ' ';
  }
  std::vector<std::string> stems;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    pos = end;
    std::string word = text.substr(start, end - start);
    if (word.size() < kShortestWord || genericWords().contains(word)) continue;
    std::string s = stem(std::move(word));
    // Stems hold only a-z and 0-9, so they go into a pattern as they are.
    if (std::find(stems.begin(), stems.end(), s) == stems.end()) stems.push_back(std::move(s));
  }
  return stems;
}

std::string keywordAlternation(const std::vector<std::string>& stems) {
  std::string out;
  for (const auto& s : stems) {
    if (!out.empty()) out.push_back('|');
    out += s;
  }
  return out;
}

}  // namespace pemberlox
