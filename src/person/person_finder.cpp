/*
 * Merges sightings of people into one candidate each and picks the best of them. The scans pass
 * each name they accept to add, which files it under its personKey, and best ranks what has
 * gathered without changing it. Founders can be dropped between the two, so that has to happen
 * before best is asked. The sole-practitioner scan also reads the names noted earlier from the
 * site's text.
 */
#include "person/person_finder.h"

#include <algorithm>
#include <tuple>

#include "person/name_checks.h"
#include "person/sole_practitioner.h"
#include "person/text.h"
#include "person/this_business.h"
#include "person/titles.h"

namespace pemberlox {

namespace {

// Two of the business's words in a name make it the business's name.
constexpr int kBusinessNameWords = 2;
// rolePrio of a title that makes someone a founder and nothing more.
constexpr int kFounderPrio = 3;

}  // namespace

personFinder newPersonFinder(std::string_view name, std::string_view startURL,
                             const std::vector<std::string>& emails) {
  personFinder f;
  f.biz = bizWords(name, startURL);
  for (const std::string& e : emails) {
    const size_t at = e.find('@');
    if (at != std::string::npos && at > 0) f.locals.push_back(e.substr(0, at));
  }
  return f;
}

void personFinder::add(std::string_view name, std::string_view title, std::string_view source,
                       int weight) {
  const std::string key = personKey(name);
  std::string tidy = tidyTitle(title);
  const int prio = rolePrio(tidy);
  auto it = cands.find(key);
  if (it != cands.end()) {
    personCand& c = it->second;
    // Title and prio change together, so prio stays the rank of the title held. At equal rank the
    // earlier title stays, unless it was empty.
    if (prio > c.prio || (c.person.title.empty() && !tidy.empty())) {
      c.person.title = std::move(tidy);
      c.prio = prio;
    }
  } else {
    ++n;
    personCand c;
    c.person = Person{std::string(name), std::move(tidy), std::string(source)};
    c.prio = prio;
    c.weight = weight;
    c.order = n;
    it = cands.emplace(key, std::move(c)).first;
  }
  personCand& c = it->second;
  if (weight > c.weight) c.weight = weight;
  // Both branches end here: a new candidate starts at 0, so its first sighting makes 1.
  ++c.count;
}

std::optional<Person> personFinder::best() const {
  const personCand* top = nullptr;
  // Higher priority, weight and count first; then the earlier candidate.
  const auto rank = [](const personCand& c) {
    // Order is unique, so no two candidates tie and the map's iteration order cannot affect the
    // choice; with all else equal, -1 beats -2.
    return std::make_tuple(c.prio, c.weight, c.count, -c.order);
  };
  for (const auto& [key, c] : cands)
    if (top == nullptr || rank(c) > rank(*top)) top = &c;
  if (top == nullptr) return std::nullopt;
  return top->person;
}

bool personFinder::hasFounders() const {
  return std::ranges::any_of(cands,
                             [](const auto& entry) { return entry.second.prio == kFounderPrio; });
}

void personFinder::dropFounders() {
  // A founder whose title was since raised to a higher priority no longer matches and stays.
  std::erase_if(cands, [](const auto& entry) { return entry.second.prio == kFounderPrio; });
}

void personFinder::scanPractitioners(std::string_view businessName, std::string_view pageTitle,
                                     const std::vector<std::string>& lines,
                                     std::string_view pageURL) {
  const auto offer = [&](const Practitioner& p) {
    const std::string name = validName(p.name, NameCheck::kStrict, locals);
    if (name.empty()) return;
    // seen is filled by noteNames, which must run first; otherwise only an exact, case-sensitive
    // match in this page's lines counts.
    const bool shown =
        seen.contains(personKey(name)) || std::ranges::any_of(lines, [&](const std::string& l) {
          return l.find(name) != std::string::npos;
        });
    if (shown) add(name, p.title, pageURL, kStoryWeight);
  };
  if (Practitioner p = practitionerInBusinessName(businessName); !p.name.empty()) offer(p);
  if (auto p = markedPractitioner(pageTitle)) offer(*p);
  for (const std::string& line : lines)
    if (auto p = copyrightPractitioner(line)) offer(*p);
}

bool personFinder::isBusinessName(std::string_view name) const {
  const std::string lower = lowerAscii(name);
  int found = 0;
  for (const std::string& w : biz)
    if (lower.find(w) != std::string::npos) ++found;
  return found >= kBusinessNameWords;
}

}  // namespace pemberlox
