// scanPage: reads one fetched page for what enrichment keeps (e-mail addresses,
// social profile links) and for the links worth visiting next (contact and
// about pages of the same site). Pure text work with RE2 patterns compiled once,
// each run over the page once, so a hostile page costs time linear in its size.
// Thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.h"

namespace pemberlox {

// What one page yielded.
struct PageFindings {
  // Cleaned, lower-case addresses, each once: mailto links first, then
  // obfuscated attributes, then addresses in the text, each in page order.
  std::vector<std::string> emails;
  // Service key ("facebook", "x", ...) to the first profile link found for it,
  // without its query and fragment.
  std::map<std::string, std::string> socials;
  // Absolute links to pages of the same site that mention contact or about,
  // without fragment, each once, in page order.
  std::vector<std::string> contactLinks;
  // Absolute links to pages of the same site that mention one of aboutWords.
  std::vector<std::string> aboutLinks;
};

// Scans `body`, which must be valid UTF-8 (fetchPage's bodies are; other text
// goes through toValidUtf8 first), read at `pageURL`, its final address.
// Never fails: a page with nothing of interest gives empty findings.
PageFindings scanPage(std::string_view body, const URL& pageURL);

}  // namespace pemberlox
