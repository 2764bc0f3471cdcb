#include "person/statements.h"

#include <re2/re2.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "person/name_checks.h"
#include "person/person_finder.h"
#include "person/text.h"
#include "person/this_business.h"

namespace pemberlox {

namespace {

// What follows a role: "of"/"at" and whom.
constexpr std::string_view kAfterRole = "^\\s*(?i:of|at)\\s+(.{1,60})";
// "Founded by ... in 1987" tells the story of an earlier generation, whose
// founder is rarely the person to write to today.
constexpr std::string_view kOldYear = "\\b(?:1[89]\\d\\d|200\\d|201[0-5])\\b";

constexpr std::string_view kFounderTitle = "Founder";
constexpr std::string_view kOwnerTitle = "Owner";
constexpr std::string_view kPrincipal = "principal";

// Each needs room for its automaton over lines of up to 599 bytes.
constexpr int64_t kPatternMemory = 32 << 20;

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}

RE2::Options patternOptions() {
  RE2::Options o;
  o.set_max_mem(kPatternMemory);
  return o;
}

struct Patterns {
  const std::string n{kName}, r{kRole};
  // 1. "Maria Lopez, Owner" (also –, —, -, |, : and "the"/"our" before the role).
  RE2 nameSepRole{cat({n, "\\s*(?:,|–|—|-|\\||:)\\s*(?i:(?:the|our)\\s+)?(", r, ")"}),
                  patternOptions()};
  // 2. "Maria Lopez (Co-Owner)".
  RE2 nameBracketRole{cat({n, "\\s*\\(\\s*(", r, ")\\s*\\)"}), patternOptions()};
  // 3. "Maria Lopez is the proud owner".
  RE2 nameIsRole{cat({n, "\\s+(?i:is\\s+(?:the|our)\\s+(?:proud\\s+)?)(", r, ")"}),
                 patternOptions()};
  // 4. "Owner: Maria Lopez".
  RE2 roleSepName{cat({"(", r, ")\\s*(?::|–|—|-|,)\\s*", n}), patternOptions()};
  // 5. "Our founder, Maria Lopez".
  RE2 ourRoleName{cat({"(?i:\\b(?:our|the)\\s+)(", r, "),?\\s+", n}), patternOptions()};
  // 6. "Founded by Maria Lopez", "Owned and operated by Maria Lopez".
  RE2 foundedBy{cat({"(?i:\\b(founded|owned(?:\\s+and\\s+operated)?|started)\\s+by)\\s+", n}),
                patternOptions()};
  // 7. A line "Maria Lopez Owner".
  RE2 nameRoleLine{cat({"^", n, "\\s+(", r, ")$"}), patternOptions()};
  // 8. A line "Maria Lopez", beside a line "Owner" or "The Founder of ...".
  RE2 nameLine{cat({"^", n, "$"}), patternOptions()};
  RE2 roleLine{cat({"^(?i:the\\s+)?(", r, ")(?:\\s+(?i:of|at)\\s+(.{1,60}))?$"}), patternOptions()};
  RE2 afterRole{kAfterRole, patternOptions()};
  // A second title joined to the role: " and Contractor", " & Business Manager",
  // ending the line or followed by punctuation.
  RE2 partnerRole{"^\\s*(&|and)\\s+([A-Z][a-z]+(?:\\s+[A-Z][a-z]+)?)\\s*(?:$|[,.;:(|])",
                  patternOptions()};
  RE2 oldYear{kOldYear, patternOptions()};
};

const Patterns& patterns() {
  static const Patterns p;
  return p;
}

using Groups = std::vector<re2::StringPiece>;

// Calls f(groups) for every match of `re` in `line`, left to right, each
// search starting where the last match ended.
template <typename F>
void forEachMatch(const RE2& re, std::string_view line, F&& f) {
  const re2::StringPiece input(line.data(), line.size());
  Groups groups(1 + re.NumberOfCapturingGroups());
  size_t pos = 0;
  while (pos <= input.size() && re.Match(input, pos, input.size(), RE2::UNANCHORED, groups.data(),
                                         static_cast<int>(groups.size()))) {
    const size_t end = static_cast<size_t>(groups[0].data() - input.data()) + groups[0].size();
    pos = end > pos ? end : pos + 1;
    f(groups);
  }
}

std::string_view view(const re2::StringPiece& p) {
  return {p.data(), p.size()};
}

size_t offsetIn(std::string_view line, const re2::StringPiece& p) {
  return static_cast<size_t>(p.data() - line.data());
}

bool asciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool looksLikeAttribution(std::string_view before) {
  const std::string_view t = trimSpace(before);
  if (t.find('"') != std::string_view::npos || t.find("“") != std::string_view::npos ||
      t.find("”") != std::string_view::npos) {
    return true;
  }
  return t.ends_with("—") || t.ends_with("–") || t.ends_with('-') || t.ends_with('~') ||
         t.ends_with("―");
}

bool roleEndsCleanly(std::string_view line, size_t roleEnd, std::string_view role) {
  if (roleEnd >= line.size()) return true;
  const std::string_view rest = line.substr(roleEnd);
  const char next = rest.front();
  if (asciiLetter(next) || next == '-' || next == '\'' || rest.starts_with("’")) return false;
  if (equalFoldAscii(trimSpace(role), kPrincipal)) {
    const std::string_view after = trimSpace(rest);
    if (!after.empty() && after.front() >= 'A' && after.front() <= 'Z') {
      return startsWithFoldAscii(after, "of ") || startsWithFoldAscii(after, "at ");
    }
  }
  return true;
}

std::string roleWithPartner(std::string_view line, size_t roleEnd, std::string_view role,
                            const std::vector<std::string>& biz) {
  re2::StringPiece joiner, partner;
  const std::string_view rest = line.substr(roleEnd);
  if (!RE2::PartialMatch(re2::StringPiece(rest.data(), rest.size()), patterns().partnerRole,
                         &joiner, &partner) ||
      knownFirst(view(partner)) || mentionsBusiness(view(partner), biz)) {
    return std::string(role);
  }
  return std::string(role) + " " + std::string(view(joiner)) + " " + std::string(view(partner));
}

bool personFinder::okAfterRole(std::string_view afterRole) const {
  re2::StringPiece tail;
  if (!RE2::PartialMatch(re2::StringPiece(afterRole.data(), afterRole.size()), patterns().afterRole,
                         &tail)) {
    return true;
  }
  return mentionsBusiness(view(tail), biz);
}

void personFinder::scanText(const std::vector<std::string>& lines, std::string_view pageURL) {
  const Patterns& p = patterns();
  const auto offer = [&](std::string_view rawName, const auto& title) {
    const std::string name = validName(rawName, NameCheck::kStrict, locals);
    if (!name.empty()) add(name, title, pageURL, kTextWeight);
  };

  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];

    // Kinds 1 to 3: the name first. Only the bracket closes its role; the
    // others must end as a whole title and name no other firm after it.
    for (const RE2* re : {&p.nameSepRole, &p.nameBracketRole, &p.nameIsRole}) {
      const bool bracket = re == &p.nameBracketRole;
      forEachMatch(*re, line, [&](const Groups& g) {
        if (looksLikeAttribution(line.substr(0, offsetIn(line, g[1])))) return;
        if (!bracket) {
          const size_t roleEnd = offsetIn(line, g[2]) + g[2].size();
          if (!roleEndsCleanly(line, roleEnd, view(g[2]))) return;
          if (!okAfterRole(line.substr(roleEnd))) return;
        }
        // "Jon Manos, Owner and Contractor" keeps the title the page gives him.
        const size_t roleEnd = offsetIn(line, g[2]) + g[2].size();
        offer(view(g[1]),
              bracket ? std::string(view(g[2])) : roleWithPartner(line, roleEnd, view(g[2]), biz));
      });
    }

    // Kinds 4 and 5: the role first.
    for (const RE2* re : {&p.roleSepName, &p.ourRoleName}) {
      forEachMatch(*re, line, [&](const Groups& g) {
        if (looksLikeAttribution(line.substr(0, offsetIn(line, g[0])))) return;
        offer(view(g[2]), view(g[1]));
      });
    }

    // Kind 6: "founded/started by" makes a founder, "owned by" an owner.
    forEachMatch(p.foundedBy, line, [&](const Groups& g) {
      const std::string verb = lowerAscii(view(g[1]));
      if (verb.starts_with("founded") || verb.starts_with("started")) {
        const std::string_view afterName = line.substr(offsetIn(line, g[2]) + g[2].size());
        if (RE2::PartialMatch(re2::StringPiece(afterName.data(), afterName.size()), p.oldYear)) {
          return;
        }
        offer(view(g[2]), kFounderTitle);
      } else {
        offer(view(g[2]), kOwnerTitle);
      }
    });

    // Kind 7: a line that is a name and a role.
    re2::StringPiece name, role, tail;
    const re2::StringPiece whole(line.data(), line.size());
    if (RE2::FullMatch(whole, p.nameRoleLine, &name, &role)) {
      offer(view(name), view(role));
      continue;
    }

    // Kind 8: a line that is only a name takes its role from the next line,
    // else the previous one; the first role line that does not name another
    // firm decides, whether or not the name then passes.
    if (!RE2::FullMatch(whole, p.nameLine, &name)) continue;
    for (const size_t j : {i + 1, i - 1}) {
      if (j >= lines.size()) continue;  // i - 1 wraps around for the first line
      const re2::StringPiece neighbour(lines[j].data(), lines[j].size());
      tail = re2::StringPiece();
      if (!RE2::FullMatch(neighbour, p.roleLine, &role, &tail)) continue;
      if (tail.data() != nullptr && !mentionsBusiness(view(tail), biz)) continue;
      offer(view(name), view(role));
      break;
    }
  }
}

}  // namespace pemberlox
