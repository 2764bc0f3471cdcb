#include "person/find_person.h"

#include "person/page_lines.h"
#include "person/person_finder.h"

namespace pemberlox {

std::optional<Person> FindPerson(std::string_view name, std::string_view startURL,
                                 const std::vector<std::string>& emails,
                                 const std::vector<sitePage>& pages) {
  personFinder f = newPersonFinder(name, startURL, emails);
  for (const sitePage& page : pages) {
    f.scanStructured(page.body, page.url);
    f.scanText(pageLines(page.body), page.url);
  }
  return f.best();
}

}  // namespace pemberlox
