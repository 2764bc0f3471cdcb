/*
 * Decides from the text of a host, path or link description what a link leads to: a social
 * profile, a single post, a contact page or a page about the business. Nothing is fetched and no
 * state is kept. Hosts are reduced to a bare lower-case form before they are compared with the
 * shared host list, while paths and descriptions are matched exactly as given, so their case
 * matters.
 */
#include "enrich/link_rules.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/ascii.h"
#include "base/url.h"
#include "base/white_space.h"

namespace pemberlox {
namespace {

constexpr std::string_view kShareStarts[] = {"sharer", "share", "intent", "dialog"};
constexpr std::string_view kWidgetMark = "plugins";
// How a web site entry is read when it names no scheme, as a site visit reads it.
constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kSiteScheme = "https://";

// Paths of single posts, by service: the first segment, or a segment further in.
struct PostPaths {
  std::string_view key;
  std::initializer_list<std::string_view> firstSegments;
  std::initializer_list<std::string_view> innerSegments;
};
const PostPaths kPostPaths[] = {
    {"instagram", {"p", "reel", "reels", "tv", "stories", "explore"}, {}},
    {"facebook",
     {"permalink.php", "photo.php", "photo", "story.php", "watch", "events"},
     {"posts", "photos", "videos", "reel"}},
    {"x", {"i"}, {"status"}},
    {"youtube", {"watch", "embed", "shorts", "live", "playlist"}, {}},
    {"tiktok", {"embed"}, {"video", "photo"}},
    {"linkedin", {"posts", "feed", "pulse"}, {}},
    {"yelp", {"biz_photos", "events"}, {}},
};

std::string_view dropPrefix(std::string_view s, std::string_view prefix) {
  if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

}  // namespace

std::string linkHost(std::string_view host) {
  std::string lower = lowerAscii(host);
  return std::string(dropPrefix(dropPrefix(lower, "www."), "m."));
}

// Keeps a leading "m.", unlike linkHost, because the result is also compared with the domain of
// e-mail addresses.
std::string pageHost(std::string_view host) {
  std::string lower = lowerAscii(host);
  return std::string(dropPrefix(lower, "www."));
}

std::optional<std::string_view> socialKey(std::string_view host) {
  for (const SocialHost& s : socialHosts)
    if (s.host == host) return s.key;
  return std::nullopt;
}

std::optional<SocialLink> siteAsSocialProfile(std::string_view website) {
  const std::string_view entry = trimSpace(website);
  const std::string text = entry.find(kSchemeSeparator) == std::string_view::npos
                               ? std::string(kSiteScheme) + std::string(entry)
                               : std::string(entry);
  const std::optional<URL> url = parseURL(text);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return std::nullopt;
  const std::string host = linkHost(url->host);
  for (const SocialHost& s : socialHosts) {
    // The dot check keeps a host that merely ends in the same letters from matching: for "x.com",
    // "shop.x.com" passes and "netflix.com" does not.
    const bool sub = host.size() > s.host.size() && host.ends_with(s.host) &&
                     host[host.size() - s.host.size() - 1] == '.';
    if (host != s.host && !sub) continue;
    // The first matching host settles the answer; a bare home page or share link there is no
    // profile.
    if (!isProfilePath(url->path)) return std::nullopt;
    return SocialLink{std::string(s.key), url->textWithoutFragment()};
  }
  return std::nullopt;
}

bool isProfilePath(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return false;
  for (std::string_view start : kShareStarts)
    if (path.starts_with(start)) return false;
  return path.find(kWidgetMark) == std::string_view::npos;
}

bool isPostPath(std::string_view key, std::string_view path) {
  for (const PostPaths& service : kPostPaths) {
    if (service.key != key) continue;
    std::vector<std::string_view> segments;
    // Empty segments are dropped, so doubled or outer slashes change nothing. The last segment
    // sets pos to size + 1, which ends the loop.
    for (size_t pos = 0; pos <= path.size();) {
      size_t slash = path.find('/', pos);
      if (slash == std::string_view::npos) slash = path.size();
      if (slash > pos) segments.push_back(path.substr(pos, slash - pos));
      pos = slash + 1;
    }
    if (segments.empty()) return false;
    if (std::ranges::find(service.firstSegments, segments.front()) != service.firstSegments.end())
      return true;
    // Starts at 1 so that an account name is not taken for a post marker: for "x",
    // "/shop/status/12" is a post but "/status" is not.
    for (size_t i = 1; i < segments.size(); ++i)
      if (std::ranges::find(service.innerSegments, segments[i]) != service.innerSegments.end())
        return true;
  }
  return false;
}

bool mentionsContact(std::string_view description) {
  return std::ranges::any_of(contactWords, [&](std::string_view w) {
    return description.find(w) != std::string_view::npos;
  });
}

// The order of aboutWords decides which word wins, not the position in the description.
std::optional<std::string_view> firstAboutWord(std::string_view description) {
  for (std::string_view w : aboutWords)
    if (description.find(w) != std::string_view::npos) return w;
  return std::nullopt;
}

}  // namespace pemberlox
