#include "enrich/find_contacts.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/ascii.h"
#include "base/url.h"
#include "enrich/link_rules.h"
#include "enrich/scan_page.h"
#include "person/find_person.h"

namespace pemberlox {
namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";

// Words of a link that promise a page about the people behind a business,
// best first; a link's rank is the index of the first group it matches.
constexpr std::array<std::string_view, 10> kPeopleWords = {
    "team",     "owner",  "meet",      "leadership", "founder",
    "provider", "doctor", "physician", "attorney",   "lawyer"};
constexpr std::array<std::string_view, 2> kAboutWords = {"about", "profile"};
constexpr std::array<std::string_view, 2> kStoryWords = {"story", "who"};
constexpr int kUnrankedLink = 3;
// Among links of one rank, pages about the person in charge come before pages
// about everyone ("Our Providers" before "Meet the Staff").
constexpr std::array<std::string_view, 8> kPrincipalWords = {
    "owner", "founder", "provider", "doctor", "physician", "attorney", "lawyer", "profile"};

template <size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::ranges::any_of(
      words, [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// The pages read on one site and what they gave; only the home page's links
// are ever followed.
class SiteVisit {
 public:
  SiteVisit(const Context& ctx, PageClient& client) : ctx_(ctx), client_(client) {}

  // Reads the home page from `startURL`, retrying once over http when an
  // https address fails. False when neither could be read.
  bool readHome(const std::string& startURL) {
    auto page = client_.fetchPage(ctx_, startURL);
    if (!page && startURL.starts_with(kHttps)) {
      page = client_.fetchPage(ctx_, std::string(kHttp) + startURL.substr(kHttps.size()));
    }
    if (!page) return false;
    auto home = parseURL(page->url);
    if (!home) return false;
    home_ = std::move(*home);
    found_ = scanPage(page->body, home_);
    visited_.insert(page->url);
    pages_.push_back({std::move(page->url), std::move(page->body)});
    return true;
  }

  // Reads one more page of the site and merges its addresses and social
  // links into what was found. False when the link was already requested or
  // the page could not be read.
  bool visit(const std::string& link) {
    if (!visited_.insert(link).second) return false;
    auto page = client_.fetchPage(ctx_, link);
    if (!page) return false;
    if (auto at = parseURL(page->url)) {
      PageFindings more = scanPage(page->body, *at);
      for (std::string& e : more.emails) {
        if (std::ranges::find(found_.emails, e) == found_.emails.end()) {
          found_.emails.push_back(std::move(e));
        }
      }
      for (auto& [key, url] : more.socials) found_.socials.try_emplace(key, std::move(url));
    }
    pages_.push_back({std::move(page->url), std::move(page->body)});
    return true;
  }

  // `path` on the home page's scheme and host, without query.
  std::string onHomeSite(std::string_view path) const {
    URL u = home_;
    u.userInfo.clear();
    u.path = path;
    u.query.reset();
    u.fragment.reset();
    return u.text();
  }

  const URL& home() const { return home_; }
  PageFindings& found() { return found_; }
  std::vector<sitePage>& pages() { return pages_; }

 private:
  const Context& ctx_;
  PageClient& client_;
  URL home_;
  PageFindings found_;  // the home page's links, and everything's addresses and socials
  std::set<std::string> visited_;
  std::vector<sitePage> pages_;
};

void visitAboutPages(SiteVisit& site) {
  std::vector<std::string> links = site.found().aboutLinks;
  std::ranges::stable_sort(links, {}, [](const std::string& l) {
    return std::pair(aboutRank(l), containsAny(lowerAscii(l), kPrincipalWords) ? 0 : 1);
  });
  if (links.empty()) links.push_back(site.onHomeSite(kFallbackAboutPath));
  if (links.size() > kAboutPagesPerSite) links.resize(kAboutPagesPerSite);
  for (const std::string& link : links) site.visit(link);
}

void visitContactPages(SiteVisit& site) {
  if (!site.found().emails.empty()) return;
  std::vector<std::string> links = site.found().contactLinks;
  std::ranges::stable_partition(links, [](const std::string& l) {
    return lowerAscii(l).find("contact") != std::string::npos;
  });
  if (links.empty()) {
    for (std::string_view path : kFallbackContactPaths) links.push_back(site.onHomeSite(path));
  }
  int read = 0;
  for (const std::string& link : links) {
    if (site.visit(link)) ++read;
    if (read == kContactPagesPerSite || !site.found().emails.empty()) break;
  }
}

// Addresses at the site's own domain first, each group in the order found,
// then cut to kEmailsPerSite. The host is compared lower-cased, as the
// addresses are: a site entered as "www.JoesPlumbing.com" still owns
// "info@joesplumbing.com". An address at "www." plus that host is not its own.
std::vector<std::string> keepEmails(std::vector<std::string> emails, const URL& home) {
  const std::string own = "@" + pageHost(home.host);
  std::ranges::stable_partition(emails, [&](const std::string& e) { return e.ends_with(own); });
  if (emails.size() > kEmailsPerSite) emails.resize(kEmailsPerSite);
  return emails;
}

}  // namespace

int aboutRank(std::string_view link) {
  const std::string lower = lowerAscii(link);
  if (containsAny(lower, kPeopleWords)) return 0;
  if (containsAny(lower, kAboutWords)) return 1;
  if (containsAny(lower, kStoryWords)) return 2;
  return kUnrankedLink;
}

SiteContacts FindContacts(const Context& ctx, std::string_view name, std::string_view website,
                          PageClient& client) {
  std::string startURL(website);
  if (startURL.find("://") == std::string::npos) startURL.insert(0, kDefaultScheme);

  SiteVisit site(ctx, client);
  if (!site.readHome(startURL)) return {};
  visitAboutPages(site);
  visitContactPages(site);

  SiteContacts out;
  out.emails = keepEmails(std::move(site.found().emails), site.home());
  out.socials = std::move(site.found().socials);
  out.person = FindPerson(name, startURL, out.emails, site.pages());
  return out;
}

}  // namespace pemberlox
