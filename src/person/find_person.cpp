#include "person/find_person.h"

#include <algorithm>

#include "person/page_head.h"
#include "person/page_lines.h"
#include "person/person_finder.h"

namespace pemberlox {

std::optional<Person> FindPerson(std::string_view name, std::string_view startURL,
                                 const std::vector<std::string>& emails,
                                 const std::vector<sitePage>& pages) {
  personFinder f = newPersonFinder(name, startURL, emails);
  std::vector<std::vector<std::string>> lines;
  lines.reserve(pages.size());
  for (const sitePage& page : pages) {
    lines.push_back(pageLines(page.body));
    f.scanStructured(page.body, page.url);
    f.scanText(lines.back(), page.url);
  }
  // Founders of a business since sold are its history, not today's contact;
  // the pages are searched for a sale only when a founder is among the candidates.
  const auto saysSold = [&](const std::vector<std::vector<std::string>>& text) {
    return std::ranges::any_of(text, [&](const auto& l) { return f.siteSaysSold(l); });
  };
  if (f.hasFounders() && saysSold(lines)) f.dropFounders();
  if (!f.cands.empty()) return f.best();

  // Nobody named the usual way: read the business's story, in paragraphs
  // longer than a statement line too, its page titles and its own name
  // (once), trusting only names that the site's text shows.
  std::vector<std::vector<std::string>> paragraphs;
  paragraphs.reserve(pages.size());
  for (const sitePage& page : pages) {
    paragraphs.push_back(pageLines(page.body, kMaxParagraphBytes));
    f.noteNames(paragraphs.back());
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string description = pageDescription(pages[i].body);
    if (!description.empty()) f.scanStory({description}, pages[i].url, true);
    f.scanStory(paragraphs[i], pages[i].url, false);
    f.scanPractitioners(i == 0 ? name : std::string_view(), pageTitle(pages[i].body), paragraphs[i],
                        pages[i].url);
  }
  if (f.hasFounders() && saysSold(paragraphs)) f.dropFounders();
  return f.best();
}

}  // namespace pemberlox
