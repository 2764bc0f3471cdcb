#include "person/sole_practitioner.h"

#include <re2/re2.h>

#include <array>
#include <memory>
#include <vector>

#include "person/name_checks.h"
#include "person/statements.h"
#include "person/text.h"

namespace pemberlox {

namespace {

constexpr size_t kMinNameWords = 2;
constexpr size_t kMaxNameWords = 4;

// Professional marks written after a name, with the title each gives. The
// letters stand alone: a mark must be followed by the end or a non-letter.
struct Mark {
  const char* pattern;
  std::string_view title;
};
constexpr std::array<Mark, 7> kMarks = {{
    {"D\\.?D\\.?S\\.?|D\\.?M\\.?D\\.?|(?i:dental|dentistry|orthodontics)", "Dentist"},
    {"M\\.D\\.?|MD", "Physician"},
    {"D\\.?V\\.?M\\.?", "Veterinarian"},
    {"CPA", "CPA"},
    {"Esq\\.?|(?i:attorneys?\\s+at\\s+law|attorneys?|lawyers?|law(?:\\s+(?:offices?|firm|group))?)",
     "Attorney"},
    {"LCSW|LMFT|LPC", "Therapist"},
    {"PLLC|P\\.C\\.|PC", "Owner"},
}};

// Professions a page title may name beside "Dr. Maria Lopez".
constexpr std::array<std::string_view, 10> kDoctors = {
    "Dentist",      "Orthodontist", "Chiropractor", "Physician",    "Pediatrician",
    "Veterinarian", "Optometrist",  "Podiatrist",   "Psychologist", "Dermatologist"};

struct Patterns {
  std::vector<std::unique_ptr<RE2>> marks;
  RE2 name{kName};
  RE2 doctorBefore{"(?:^|\\s)Dr\\.?\\s+$"};
  RE2 copyright{
      "^.*?(?:©|&copy;|\\([cC]\\)|[Cc]opyright|COPYRIGHT)\\s*(?:©\\s*)?"
      "(?:\\d{4}(?:\\s*[-–]\\s*\\d{4})?\\s*,?\\s*)?(?:by\\s+)?"};
  Patterns() {
    for (const Mark& m : kMarks) {
      marks.push_back(
          std::make_unique<RE2>(std::string("^\\s*,?\\s*(?:") + m.pattern + ")(?:$|[^A-Za-z])"));
    }
  }
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

// The title of the professional mark at the start of `rest`, if one is there.
std::optional<std::string_view> markAt(std::string_view rest) {
  const Patterns& p = patterns();
  for (size_t i = 0; i < kMarks.size(); ++i)
    if (RE2::PartialMatch(re2::StringPiece(rest.data(), rest.size()), *p.marks[i]))
      return kMarks[i].title;
  return std::nullopt;
}

std::string join(const std::vector<std::string_view>& words, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out += ' ';
    out += words[i];
  }
  return out;
}

// The longest run of 2 to 4 words at the start of `text` that the page wrote
// as a name and that a professional mark follows.
std::optional<Practitioner> nameThenMark(std::string_view text) {
  const std::vector<std::string_view> words = splitFields(text);
  for (size_t n = std::min(words.size(), kMaxNameWords); n >= kMinNameWords; --n) {
    std::string_view last = words[n - 1];
    const bool comma = last.ends_with(',');
    if (comma) last.remove_suffix(1);
    const size_t end = static_cast<size_t>(last.data() + last.size() - text.data());
    auto title = markAt(text.substr(end));
    if (!title) continue;
    std::vector<std::string_view> nameWords(words.begin(), words.begin() + static_cast<long>(n));
    nameWords.back() = last;
    return Practitioner{join(nameWords, n), std::string(*title)};
  }
  return std::nullopt;
}

std::string doctorTitle(std::string_view text) {
  for (std::string_view d : kDoctors)
    if (text.find(d) != std::string_view::npos) return std::string(d);
  return "";
}

}  // namespace

Practitioner practitionerInBusinessName(std::string_view businessName) {
  const std::string_view head = businessName.substr(0, businessName.find('('));
  auto found = nameThenMark(trimSpace(head));
  if (!found || validName(found->name, NameCheck::kStrict, {}) != found->name) return {};
  return *found;
}

std::optional<Practitioner> markedPractitioner(std::string_view text) {
  const Patterns& p = patterns();
  re2::StringPiece rest(text.data(), text.size()), match;
  while (RE2::FindAndConsume(&rest, p.name, &match)) {
    const size_t start = static_cast<size_t>(match.data() - text.data());
    if (RE2::PartialMatch(re2::StringPiece(text.data(), start), p.doctorBefore)) {
      // The words of the name pattern, without a trailing word of the title.
      const std::vector<std::string_view> words = splitFields({match.data(), match.size()});
      return Practitioner{join(words, words.size()), doctorTitle(text)};
    }
    if (auto found = nameThenMark(text.substr(start))) return found;
  }
  return std::nullopt;
}

std::optional<Practitioner> copyrightPractitioner(std::string_view line) {
  // Most lines hold no copyright sign or word; they need no pattern.
  if (line.find("©") == std::string_view::npos && line.find("opyright") == std::string_view::npos &&
      line.find("OPYRIGHT") == std::string_view::npos &&
      line.find("(c)") == std::string_view::npos && line.find("(C)") == std::string_view::npos &&
      line.find("&copy;") == std::string_view::npos) {
    return std::nullopt;
  }
  re2::StringPiece rest(line.data(), line.size());
  if (!RE2::Consume(&rest, patterns().copyright)) return std::nullopt;
  return nameThenMark({rest.data(), rest.size()});
}

}  // namespace pemberlox
