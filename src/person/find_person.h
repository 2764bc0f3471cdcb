// FindPerson: names a business's contact person (owner, founder, president or
// another senior person) from the pages that one site visit read, using the
// structured data and the statements in the visible text of each page.
// Never fails: unreadable parts are skipped. Thread-safe: each call has its
// own finder, and the patterns and word lists are shared read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace pemberlox {

// One page a site visit read: its final address after redirects and its body
// (valid UTF-8, at most the fetcher's body cap).
struct sitePage {
  std::string url;
  std::string body;
};

// The contact person of the business `name` whose site starts at `startURL`,
// judged from `pages` in the order read; `emails` are the addresses found on
// the site (their local parts vouch for names the word lists do not know).
// None when no page names anyone acceptable.
std::optional<Person> FindPerson(std::string_view name, std::string_view startURL,
                                 const std::vector<std::string>& emails,
                                 const std::vector<sitePage>& pages);

}  // namespace pemberlox
