// Fuzz target for the person finder: any page must neither crash it nor make
// it break what it promises: lines of visible text that are valid, trimmed and
// short, and a person whose name passes the name check and whose title is
// already in uniform case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "person/find_person.h"
#include "person/name_checks.h"
#include "person/page_lines.h"
#include "person/text.h"
#include "person/titles.h"

using namespace pemberlox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  (void)pageLines(raw);  // bytes as they come must not crash it either

  // Pages as the fetcher hands them over: valid UTF-8.
  const std::string body = toValidUtf8(raw);
  for (const std::string& line : pageLines(body)) {
    check(!line.empty() && line.size() <= kMaxLineBytes);
    check(isValidUtf8(line));
    check(line.find('\n') == std::string::npos);
    check(trimSpace(line) == line);
  }

  const std::vector<sitePage> pages = {{"https://lopezplumbing.com/", body},
                                       {"https://lopezplumbing.com/about", body.substr(size / 2)}};
  const std::vector<std::string> emails = {"info@lopezplumbing.com", "rcortes@lopezplumbing.com"};
  const std::optional<Person> p =
      FindPerson("Lopez Plumbing LLC", "https://www.lopezplumbing.com/", emails, pages);
  if (p) {
    // A chosen name keeps every word: none of them is a business word.
    check(validName(p->name, NameCheck::kLenient, {}) == p->name);
    check(tidyTitle(p->title) == p->title);
    check(p->source == pages[0].url || p->source == pages[1].url);
  }
  return 0;
}
