// Fuzz target for the page scan and the text decoders it uses: any bytes as a
// page must neither crash nor break what scanPage promises about its findings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "base/html_entities.h"
#include "base/url.h"
#include "base/utf8.h"
#include "enrich/cf_email.h"
#include "enrich/clean_email.h"
#include "enrich/link_rules.h"
#include "enrich/scan_page.h"
#include "fuzz_check.h"

namespace {

using namespace pemberlox;

template <typename List>
void checkUnique(const List& list) {
  std::set<std::string> seen(list.begin(), list.end());
  check(seen.size() == list.size());
}

void checkSameSiteLinks(const std::vector<std::string>& links) {
  checkUnique(links);
  for (const std::string& l : links) {
    auto u = parseURL(l);
    check(u.has_value());
    check(u->scheme == "http" || u->scheme == "https");
    check(!u->fragment.has_value());
    check(linkHost(u->host) == "shop.com");
    check(l != "https://www.shop.com/dir/page.html");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const URL page = *parseURL("https://www.shop.com/dir/page.html");
  const std::string_view raw(reinterpret_cast<const char*>(data), size);

  // Bytes as they come must not crash anything, valid UTF-8 or not.
  (void)scanPage(raw, page);
  (void)cleanEmail(raw);
  (void)decodeCFEmail(raw);
  check(isValidUtf8(decodeHtmlEntities(raw)) || !isValidUtf8(raw));
  (void)decodeHtmlEntities(raw, HtmlTextKind::kAttribute);
  (void)resolveURL("https://www.shop.com/dir/page.html", raw);

  // Pages as fetchPage hands them over: valid UTF-8.
  const std::string body = toValidUtf8(raw);
  const PageFindings found = scanPage(body, page);
  checkUnique(found.emails);
  for (const std::string& e : found.emails) {
    check(!e.empty() && e.size() <= 80);
    check(e.find('@') != std::string::npos);
    for (char c : e) check(c < 'A' || c > 'Z');
    check(isValidUtf8(e));
  }
  for (const auto& [key, link] : found.socials) {
    auto u = parseURL(link);
    check(u.has_value());
    check(!u->query.has_value() && !u->fragment.has_value());
    check(socialKey(linkHost(u->host)) == key);
    check(isProfilePath(percentDecode(u->path).value_or(u->path)));
  }
  checkSameSiteLinks(found.contactLinks);
  checkSameSiteLinks(found.aboutLinks);
  return 0;
}
