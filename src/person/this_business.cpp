/*
 * Turns a business's name and web host into a list of lower-case words, and tests other texts
 * against such a list. Both sides are lowered as ASCII before they are compared, so
 * mentionsBusiness needs its words in the lower-case form that bizWords gives.
 */
#include "person/this_business.h"

#include "person/text.h"
#include "store/hosts.h"

namespace pemberlox {

namespace {

constexpr size_t kMinNameWord = 3;   // "aloha" counts, "of" and "hi" do not
constexpr size_t kMinHostLabel = 4;  // "joes" counts, "abc" does not
// How much of a text must start a business word ("lopez" in "lopezplumbing").
constexpr size_t kPrefixLength = 5;
constexpr std::array<std::string_view, 3> kSelfReferences = {"the company", "our company",
                                                             "this company"};

// Knows no capitals, so callers must lower the text first. Bytes of accented letters are refused
// too and end a word: "Café" gives "caf".
bool alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isStopWord(std::string_view w) {
  for (std::string_view s : kBizStopWords)
    if (s == w) return true;
  return false;
}

}  // namespace

std::vector<std::string> bizWords(std::string_view name, std::string_view startURL) {
  std::vector<std::string> words;
  const std::string lower = lowerAscii(name);
  size_t i = 0;
  while (i < lower.size()) {
    while (i < lower.size() && !alnum(lower[i])) ++i;
    const size_t start = i;
    while (i < lower.size() && alnum(lower[i])) ++i;
    const std::string_view w = std::string_view(lower).substr(start, i - start);
    // "Joe's" falls into "joe" and "s", and the length test drops the "s".
    if (w.size() >= kMinNameWord && !isStopWord(w)) words.emplace_back(w);
  }
  const std::string host = NormHost(startURL);
  if (!host.empty()) {
    const std::string label = host.substr(0, host.find('.'));
    if (label.size() >= kMinHostLabel) words.push_back(label);
  }
  return words;
}

bool mentionsBusiness(std::string_view text, const std::vector<std::string>& biz) {
  const std::string lower = lowerAscii(text);
  for (std::string_view s : kSelfReferences)
    if (lower.find(s) != std::string::npos) return true;
  // Running the text together lets spelling variants match: "lopez-plumbing.com" becomes
  // "lopezplumbingcom", which contains "lopez".
  std::string compact;
  for (char c : lower)
    if (alnum(c)) compact += c;
  for (const std::string& w : biz) {
    if (compact.find(w) != std::string::npos) return true;
    // Catches other forms of a word: "plumbers" is not in the list, but its first five characters,
    // "plumb", are found in "plumbing".
    if (compact.size() >= kPrefixLength &&
        w.find(compact.substr(0, kPrefixLength)) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace pemberlox
