/*
 * Decides whether a piece of text is a person's name. validName first drops leading words until a
 * known first name, or an address that emailMatches ties to the remaining words, vouches for the
 * rest; the lenient check stops at the first word that is no business word. What is left is then
 * accepted or refused as a whole, by word count, characters and business words. personKey reduces
 * spellings of one name to the same key.
 */
#include "person/name_checks.h"

#include "person/text.h"
#include "person/word_lists.h"

namespace pemberlox {

namespace {

constexpr size_t kMinWords = 2;
constexpr size_t kMaxWords = 4;
// "rcortes" is only trusted with a surname this long, "maria." with a first
// name this long: shorter ones match too many addresses by chance.
constexpr size_t kMinMatchLength = 3;
// A last word shorter than this (after its periods) is an initial.
constexpr size_t kMinLastWord = 2;
constexpr std::string_view kCurlyApostrophe = "\xE2\x80\x99";

// "Mary-Kate" gives "mary"; without a hyphen find() returns npos and the whole word is taken.
std::string lowerFirstPart(std::string_view word) {
  return lowerAscii(word.substr(0, word.find('-')));
}

// `w` without periods and apostrophes (straight or curly) at either end.
std::string_view trimMarks(std::string_view w) {
  for (bool changed = true; changed && !w.empty();) {
    changed = false;
    if (w.front() == '.' || w.front() == '\'') {
      w.remove_prefix(1);
      changed = true;
    } else if (w.starts_with(kCurlyApostrophe)) {
      w.remove_prefix(kCurlyApostrophe.size());
      changed = true;
    }
  }
  // A pass removes one mark, so mixed runs need several: "Owner.'" loses the apostrophe first,
  // then the period.
  for (bool changed = true; changed && !w.empty();) {
    changed = false;
    if (w.back() == '.' || w.back() == '\'') {
      w.remove_suffix(1);
      changed = true;
    } else if (w.ends_with(kCurlyApostrophe)) {
      w.remove_suffix(kCurlyApostrophe.size());
      changed = true;
    }
  }
  return w;
}

// Letters, hyphens, apostrophes and periods only.
bool nameCharacters(std::string_view w) {
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '\'' || c == '.') {
      continue;
    }
    // The curly apostrophe takes three bytes: two are skipped here, the third by the loop's ++i.
    // Other non-ASCII bytes refuse the word.
    if (w.substr(i).starts_with(kCurlyApostrophe)) {
      i += kCurlyApostrophe.size() - 1;
      continue;
    }
    return false;
  }
  return true;
}

std::string_view trimPeriods(std::string_view w) {
  while (!w.empty() && w.front() == '.') w.remove_prefix(1);
  while (!w.empty() && w.back() == '.') w.remove_suffix(1);
  return w;
}

std::string compactLocal(std::string_view local) {
  std::string out;
  for (char c : local)
    if (c != '.' && c != '_' && c != '-') out += c;
  return out;
}

}  // namespace

bool emailMatches(std::span<const std::string_view> words, const std::vector<std::string>& locals) {
  if (words.size() < kMinWords) return false;
  const std::string first = lowerAscii(words.front());
  // Middle words are ignored: a name of three words matches on its first and last.
  const std::string last = lowerAscii(words.back());
  for (const std::string& l : locals) {
    const std::string local = lowerAscii(l);
    const std::string compact = compactLocal(local);
    if (first.size() >= kMinMatchLength &&
        (local == first || local.starts_with(first + ".") || local.starts_with(first + "_") ||
         compact == first + last)) {
      return true;
    }
    // Only the surname needs three letters here: "Al Smith" matches "asmith", but "Al Ng" does not
    // match "ang".
    if (last.size() >= kMinMatchLength && !first.empty() &&
        (compact == first.substr(0, 1) + last || local == last)) {
      return true;
    }
  }
  return false;
}

std::string validName(std::string_view text, NameCheck strictness,
                      const std::vector<std::string>& locals) {
  const std::string collapsed = collapseBlanks(text);
  // The words are views into `collapsed`, which must stay unchanged until the name is joined
  // below.
  std::vector<std::string_view> words = splitFields(collapsed);

  size_t drop = 0;
  // The loop stops with one word left, so `drop` cannot pass the size and the unsigned subtraction
  // cannot wrap. "Meet Lopez" ends with one word and is refused below.
  while (words.size() - drop >= kMinWords) {
    const std::string lead = lowerFirstPart(words[drop]);
    if (firstNames().contains(lead)) break;
    if (strictness == NameCheck::kLenient && !businessWords().contains(lead)) break;
    if (emailMatches(std::span(words).subspan(drop), locals)) break;
    ++drop;
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(drop));

  if (words.size() < kMinWords || words.size() > kMaxWords) return "";
  for (std::string_view w : words) {
    // Marks are trimmed for the lookup only; the accepted name keeps them.
    if (businessWords().contains(lowerAscii(trimMarks(w)))) return "";
    if (!nameCharacters(w)) return "";
  }
  if (trimPeriods(words.back()).size() < kMinLastWord) return "";

  std::string name;
  for (std::string_view w : words) {
    if (!name.empty()) name += ' ';
    name += w;
  }
  return name;
}

bool knownFirst(std::string_view name) {
  const std::vector<std::string_view> words = splitFields(name);
  return !words.empty() && firstNames().contains(lowerFirstPart(words.front()));
}

std::string personKey(std::string_view name) {
  return lowerAscii(trimSpace(collapseBlanks(name)));
}

}  // namespace pemberlox
