/*
 * Compiles the keyword pattern, counts its matches per lead and turns the scores into an order of
 * positions, leaving the leads themselves unmoved.
 */
#include "search/osm_score.h"

#include <algorithm>
#include <numeric>

namespace pemberlox {

std::unique_ptr<RE2> keywordMatcher(std::string_view alternation) {
  return std::make_unique<RE2>("(?i)(?:" + std::string(alternation) + ")", RE2::Quiet);
}

int leadScore(std::string_view name, std::string_view category, bool hasWebsite, bool hasPhone,
              const RE2& keywords, std::string& scratch) {
  scratch.assign(name);
  // The blank keeps a stem from matching across the end of the name and the start of the category.
  scratch.push_back(' ');
  scratch += category;
  int score = 0;
  size_t pos = 0;
  re2::StringPiece match;
  // With "hair|salon", "Hair Salon Beauty" matches at 0 and 5 and scores 2; a website makes it 3.
  while (pos < scratch.size() &&
         keywords.Match(scratch, pos, scratch.size(), RE2::UNANCHORED, &match, 1)) {
    ++score;
    // Matches do not overlap; an empty one (not possible with real stems)
    // still moves on so the loop ends.
    const size_t end = static_cast<size_t>(match.data() - scratch.data()) + match.size();
    pos = std::max(end, pos + 1);
  }
  return score + (hasWebsite ? 1 : 0) + (hasPhone ? 1 : 0);
}

int leadScore(const Lead& lead, const RE2& keywords) {
  std::string text;
  return leadScore(lead.name, lead.category, !lead.website.empty(), !lead.phone.empty(), keywords,
                   text);
}

std::vector<size_t> rankOrder(const std::vector<int>& scores) {
  std::vector<size_t> order(scores.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Scores {1, 3, 3} give {1, 2, 0}; a plain sort could swap the two equal ones.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return scores[a] > scores[b]; });
  return order;
}

}  // namespace pemberlox
