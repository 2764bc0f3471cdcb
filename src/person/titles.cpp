#include "person/titles.h"

#include <array>
#include <vector>

#include "person/text.h"

namespace pemberlox {

namespace {

struct PrioRow {
  std::array<std::string_view, 7> words;  // empty entries unused
  int prio;
};

// Tested in order; the first row with a word that the title contains wins, so
// "Owner & General Manager" is an owner.
constexpr std::array<PrioRow, 4> kPrioRows = {{
    {{"owner", "president", "ceo", "chief executive", "proprietor", "principal",
      "managing partner"},
     4},
    {{"founder"}, 3},
    {{"managing director", "general manager"}, 2},
    {{"manager", "director"}, 1},
}};

// Words that stay lower case after the first part of a hyphenated title word:
// "Co-owner", "Owner-operator".
constexpr std::array<std::string_view, 3> kLowerParts = {"owner", "founder", "operator"};
// Small words that stay lower case: "General Manager of".
constexpr std::array<std::string_view, 3> kSmallWords = {"at", "of", "and"};

template <typename List>
bool oneOf(const List& list, std::string_view w) {
  for (std::string_view x : list)
    if (x == w) return true;
  return false;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t i = s.find(sep);
    parts.push_back(s.substr(0, i));
    if (i == std::string_view::npos) return parts;
    s.remove_prefix(i + 1);
  }
}

std::string tidyPiece(std::string_view piece) {
  if (piece == "ceo") return "CEO";
  std::string out;
  const std::vector<std::string_view> parts = split(piece, '-');
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '-';
    if (parts[i].empty()) continue;
    out += i > 0 && oneOf(kLowerParts, parts[i]) ? std::string(parts[i]) : upperFirst(parts[i]);
  }
  return out;
}

std::string tidyWord(std::string_view word) {
  if (word == "&" || word == "/" || oneOf(kSmallWords, word)) return std::string(word);
  if (word == "ceo") return "CEO";
  std::string out;
  const std::vector<std::string_view> pieces = split(word, '/');
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += '/';
    out += tidyPiece(pieces[i]);
  }
  return out;
}

}  // namespace

std::string tidyTitle(std::string_view title) {
  const std::string lower = lowerText(collapseBlanks(trimSpace(title)));
  std::string out;
  for (std::string_view word : splitFields(lower)) {
    if (!out.empty()) out += ' ';
    out += tidyWord(word);
  }
  return out;
}

int rolePrio(std::string_view title) {
  const std::string lower = lowerText(title);
  for (const PrioRow& row : kPrioRows) {
    for (std::string_view w : row.words)
      if (!w.empty() && lower.find(w) != std::string::npos) return row.prio;
  }
  return 0;
}

}  // namespace pemberlox
