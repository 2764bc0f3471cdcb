// personFinder: the state of one search for a business's contact person. It
// collects candidates from structured data (weight 3) and statements in page
// text (weight 2), merges sightings of one person by personKey, and chooses by
// title priority, then weight, then sightings, then which came first.
// One finder belongs to one FindPerson call on one thread; the patterns and
// word sets it reads are shared read-only by all workers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json_reader.h"
#include "store/records.h"

namespace pemberlox {

// A sighting in structured data is worth more than one in running text.
inline constexpr int kStructuredWeight = 3;
inline constexpr int kTextWeight = 2;
// The business's story, its name and its page titles are read only when the
// structured data and the statements name no one, and count for less.
inline constexpr int kStoryWeight = 1;

// One candidate: the person as first seen (title as chosen so far) and the
// figures that rank it.
struct personCand {
  Person person;
  int prio = 0;    // rolePrio of person.title
  int weight = 0;  // highest weight offered
  int count = 0;   // sightings over all pages and statements
  int order = 0;   // 1 for the first candidate created, 2 for the next, ...
};

struct personFinder {
  std::vector<std::string> biz;                       // bizWords of the business
  std::vector<std::string> locals;                    // local parts of the site's e-mail addresses
  std::unordered_map<std::string, personCand> cands;  // by personKey of the name
  int n = 0;                                          // candidates created so far
  std::map<std::string, std::string> seen;            // full names in the site's text, by personKey

  // Offers a sighting. A known person takes the new title only when it ranks
  // higher or the old one was empty; name and source stay the first ones.
  void add(std::string_view name, std::string_view title, std::string_view source, int weight);
  // The chosen person, or none without candidates.
  std::optional<Person> best() const;
  // True when `name` holds two or more of this business's words ("Acme Lopez"
  // for Acme Lopez Roofing).
  bool isBusinessName(std::string_view name) const;

  // Structured data (structured_data.cpp): every JSON-LD block of a page.
  void scanStructured(std::string_view body, std::string_view pageURL);
  // Walks one parsed value found under the lower-cased member name `key`;
  // `depth` is 0 at the top of a block, and nothing below 8 is searched.
  void walkLD(const JsonValue& v, std::string_view key, std::string_view pageURL, int depth);

  // Statements in page text (statements.cpp): offers every statement found in
  // the lines of one page, with the page's URL as source.
  void scanText(const std::vector<std::string>& lines, std::string_view pageURL);
  // True unless `afterRole` starts with an "of"/"at" tail that names some
  // other business ("Owner of Lopez Bakery" on a plumber's site).
  bool okAfterRole(std::string_view afterRole) const;

  // The business's story (story_statements.cpp), read when the statements
  // found no one. noteNames remembers the full names in a page's text;
  // seenName turns a statement's subject into a full name: itself when it is
  // one, or the one full name seen whose first name or surname it is.
  void noteNames(const std::vector<std::string>& lines);
  std::string seenName(std::string_view subject) const;
  // Offers who founded, opened, owns or became the head of this business, and
  // names given a title of the page's own beside a role. With `seenOnly`, only
  // names also seen in the site's text count (for a page's description).
  void scanStory(const std::vector<std::string>& lines, std::string_view pageURL, bool seenOnly);
  // True when a line says this business was sold or acquired.
  bool siteSaysSold(const std::vector<std::string>& lines) const;
  // Whether some candidate is only a founder, and forgetting those: after a
  // sale they are history.
  bool hasFounders() const;
  void dropFounders();

  // Sole practitioners (person_finder.cpp): the person the business is named
  // after, or whom a page's title or copyright line names with a professional
  // mark, when the site's text names them too.
  void scanPractitioners(std::string_view businessName, std::string_view pageTitle,
                         const std::vector<std::string>& lines, std::string_view pageURL);
};

// A fresh finder for the business `name` whose site starts at `startURL`;
// `emails` are the addresses found on the site.
personFinder newPersonFinder(std::string_view name, std::string_view startURL,
                             const std::vector<std::string>& emails);

}  // namespace pemberlox
