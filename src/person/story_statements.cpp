#include "person/story_statements.h"

#include <re2/re2.h>

#include <array>

#include "person/name_checks.h"
#include "person/person_finder.h"
#include "person/statements.h"
#include "person/text.h"
#include "person/this_business.h"

namespace pemberlox {

namespace {

// Words after which a full stop does not end a sentence.
constexpr std::array<std::string_view, 9> kAbbreviations = {"Dr", "Mr", "Mrs", "Ms", "St",
                                                            "Jr", "Sr", "Inc", "Co"};
// The generic names a business gives itself in its own story.
constexpr std::array<std::string_view, 4> kSelfNouns = {"company", "business", "practice", "firm"};
constexpr size_t kMaxObjectWords = 6;

constexpr std::string_view kFounderTitle = "Founder";
constexpr std::string_view kCoFounderTitle = "Co-founder";
constexpr std::string_view kOwnerTitle = "Owner";

// Each pattern needs room for its automaton over lines of up to 599 bytes.
constexpr int64_t kPatternMemory = 32 << 20;

RE2::Options patternOptions() {
  RE2::Options o;
  o.set_max_mem(kPatternMemory);
  return o;
}

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

// The subject at the start of a sentence: a full name, or a single capitalised
// word ("Matt", "Dr. Rosinski") that the site's full names may explain; after
// an optional "In 2003," and a title of address.
constexpr std::string_view kSubject =
    "^(?:(?:In|Since)\\s+\\d{4},?\\s+)?(?:(?:Dr|Mr|Mrs|Ms)\\.?\\s+)?(";
// What may stand between the subject and its verb: an aside in commas
// ("John Howard, Tim's nephew, ..."), credentials ("Barbara Aquino, M.D., FAAP
// is ..."), or a first clause joined by "and" ("has been a dentist for years and").
constexpr std::string_view kBetween = ")(?:,.{0,160}?|\\s+.{0,160}?\\s+and)?\\s+(?:also\\s+)?";

// The name pattern without its capture group, to stand inside another group.
std::string nameWithoutGroup() {
  return cat({"(?:", kName.substr(1, kName.size() - 2), ")"});
}

struct Patterns {
  const std::string subject = cat({kSubject, nameWithoutGroup(), "|[A-Z][a-z]+", kBetween});
  // "Maria Lopez founded Lopez Plumbing", "Matt opened the practice".
  RE2 founding{cat({subject,
                    "(?i:(co-?founded|founded|established|started|launched|opened|owns|"
                    "took\\s+over))\\s+(.{1,80})"}),
               patternOptions()};
  // "John Howard ... became President of the company", "... is the owner of ...".
  RE2 roleChange{
      cat({subject,
           "(?i:is\\s+(?:the|our)\\s+(?:proud\\s+|current\\s+)?|has\\s+been\\s+(?:the|our)"
           "\\s+|became\\s+(?:the\\s+)?(?:new\\s+)?|took\\s+over\\s+as\\s+(?:the\\s+)?|"
           "serves\\s+as\\s+(?:the\\s+)?)(",
           kRole, ")"}),
      patternOptions()};
  // "Jon Manos, Builder and Owner": a title of the page's own joined to a role.
  RE2 titledName{
      cat({kName, "\\s*(?:,|–|—|-|\\||:)\\s*([A-Z][a-z]+(?:\\s+[A-Z][a-z]+)?\\s+(?:&|and)\\s+",
           kRole, ")"}),
      patternOptions()};
  RE2 sold{"(?i)\\b(?:was|were|has\\s+been|had\\s+been)\\s+(?:sold|acquired|purchased|bought)\\b",
           patternOptions()};
  RE2 newOwners{"(?i)\\bunder\\s+new\\s+ownership\\b", patternOptions()};
  RE2 leadingThe{"^(?i:the|this|our)\\s+", patternOptions()};
  // Words without which a line names no founder, owner or head:
  // one cheap search spares most lines the sentence patterns.
  RE2 storyWords{
      "(?i)found|establish|start|launch|open|owns|took|owner|president|ceo|chief|"
      "proprietor|principal|partner|director|manager",
      patternOptions()};
  RE2 saleWords{"(?i)sold|acquired|purchased|bought|ownership", patternOptions()};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

std::string_view view(const re2::StringPiece& p) {
  return {p.data(), p.size()};
}

bool upper(char c) {
  return c >= 'A' && c <= 'Z';
}

// True when the word that ends just before `end` in `text` keeps the full stop
// at `end` inside the sentence: an initial or a title of address.
bool abbreviationBefore(std::string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && text[start - 1] != ' ') --start;
  const std::string_view word = text.substr(start, end - start);
  if (word.size() == 1 && upper(word[0])) return true;
  for (std::string_view a : kAbbreviations)
    if (word == a) return true;
  return false;
}

std::string title(std::string_view verb) {
  const std::string v = lowerAscii(verb);
  if (v.starts_with("co")) return std::string(kCoFounderTitle);
  if (v == "opened" || v == "owns" || v.starts_with("took")) return std::string(kOwnerTitle);
  return std::string(kFounderTitle);
}

}  // namespace

std::vector<std::string_view> sentences(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i + 2 < line.size(); ++i) {
    const char c = line[i];
    if ((c != '.' && c != '!' && c != '?') || line[i + 1] != ' ' || !upper(line[i + 2])) continue;
    if (c == '.' && abbreviationBefore(line, i)) continue;
    out.push_back(trimSpace(line.substr(start, i + 1 - start)));
    start = i + 2;
  }
  if (start < line.size()) out.push_back(trimSpace(line.substr(start)));
  return out;
}

bool saysSold(std::string_view sentence, const std::vector<std::string>& biz) {
  const Patterns& p = patterns();
  const re2::StringPiece s(sentence.data(), sentence.size());
  if (RE2::PartialMatch(s, p.newOwners)) return true;
  re2::StringPiece verb;
  if (!p.sold.Match(s, 0, s.size(), RE2::UNANCHORED, &verb, 1)) return false;
  // What was sold is named before the verb: "we were acquired" is not enough.
  return mentionsBusiness(sentence.substr(0, static_cast<size_t>(verb.data() - s.data())), biz);
}

bool namesThisBusiness(std::string_view object, const std::vector<std::string>& biz) {
  re2::StringPiece rest(object.data(), object.size());
  RE2::Consume(&rest, patterns().leadingThe);
  const std::vector<std::string_view> words = splitFields(view(rest));
  if (words.empty()) return false;
  const std::string first = lowerAscii(words.front());
  for (std::string_view noun : kSelfNouns)
    if (first.starts_with(noun) && first.size() <= noun.size() + 1) return true;
  // The business's name: the run of capitalised words, "&" and "of" after the verb.
  std::string name;
  for (size_t i = 0; i < words.size() && i < kMaxObjectWords; ++i) {
    const std::string_view w = words[i];
    const bool joiner = w == "&" || w == "and" || w == "of";
    if (!joiner && !upper(w.front()) && (w.front() < '0' || w.front() > '9')) break;
    name += w;
    name += ' ';
    if (w.back() == ',' || w.back() == '.') break;
  }
  return !name.empty() && mentionsBusiness(name, biz);
}

void personFinder::noteNames(const std::vector<std::string>& lines) {
  static const RE2 name(kName);
  for (const std::string& line : lines) {
    re2::StringPiece rest(line), found;
    while (RE2::FindAndConsume(&rest, name, &found)) {
      const std::string checked = validName(view(found), NameCheck::kStrict, locals);
      if (!checked.empty()) seen.try_emplace(personKey(checked), checked);
    }
  }
}

std::string personFinder::seenName(std::string_view subject) const {
  const std::vector<std::string_view> words = splitFields(subject);
  if (words.size() != 1) return validName(subject, NameCheck::kStrict, locals);
  // One word: the first name or surname of exactly one full name on the site.
  const std::string word = lowerAscii(words.front());
  std::string match;
  for (const auto& [key, full] : seen) {
    const std::vector<std::string_view> parts = splitFields(key);
    if (parts.front() != word && parts.back() != word) continue;
    if (!match.empty() && personKey(match) != key) return {};
    match = full;
  }
  return match;
}

void personFinder::scanStory(const std::vector<std::string>& lines, std::string_view pageURL,
                             bool seenOnly) {
  const Patterns& p = patterns();
  const auto offer = [&](std::string_view subject, std::string_view title) {
    const std::string name = seenName(subject);
    if (name.empty() || (seenOnly && !seen.contains(personKey(name)))) return;
    add(name, title, pageURL, kStoryWeight);
  };
  for (const std::string& line : lines) {
    if (!RE2::PartialMatch(line, p.storyWords)) continue;
    for (std::string_view sentence : sentences(line)) {
      const re2::StringPiece s(sentence.data(), sentence.size());
      re2::StringPiece subject, verb, object, role;
      if (RE2::PartialMatch(s, p.founding, &subject, &verb, &object) &&
          namesThisBusiness(view(object), biz)) {
        offer(view(subject), title(view(verb)));
      }
      if (RE2::PartialMatch(s, p.roleChange, &subject, &role)) {
        const size_t roleEnd = static_cast<size_t>(role.data() - s.data()) + role.size();
        if (roleEndsCleanly(sentence, roleEnd, view(role)) &&
            okAfterRole(sentence.substr(roleEnd))) {
          offer(view(subject), view(role));
        }
      }
      re2::StringPiece rest = s, name, titled;
      while (RE2::FindAndConsume(&rest, p.titledName, &name, &titled)) {
        const size_t start = static_cast<size_t>(name.data() - s.data());
        if (looksLikeAttribution(sentence.substr(0, start))) continue;
        const size_t end = static_cast<size_t>(titled.data() - s.data()) + titled.size();
        if (!roleEndsCleanly(sentence, end, view(titled))) continue;
        offer(view(name), view(titled));
      }
    }
  }
}

bool personFinder::siteSaysSold(const std::vector<std::string>& lines) const {
  for (const std::string& line : lines) {
    if (!RE2::PartialMatch(line, patterns().saleWords)) continue;
    for (std::string_view sentence : sentences(line))
      if (saysSold(sentence, biz)) return true;
  }
  return false;
}

}  // namespace pemberlox
