// The link rules of the page scan: which hosts are social profiles (and which
// of their paths are profiles rather than share buttons), how a link's host is
// compared with the page's own, and which words mark a link as leading to a
// contact or about page. Fixed tables and pure functions; thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {

struct SocialHost {
  std::string_view host;  // the service's own registered domain
  std::string_view key;   // the key in a lead's socials
};

inline constexpr std::array<SocialHost, 8> socialHosts = {{
    {"facebook.com", "facebook"},
    {"instagram.com", "instagram"},
    {"linkedin.com", "linkedin"},
    {"x.com", "x"},
    {"twitter.com", "x"},
    {"tiktok.com", "tiktok"},
    {"youtube.com", "youtube"},
    {"yelp.com", "yelp"},
}};

// Phrases that mark a link as leading to a page about the business, in the
// order they are tested; the last ones name the pages where practices present
// their doctors and lawyers ("Our Providers", "Meet the Doctor", "Attorney
// Profile").
inline constexpr std::array<std::string_view, 19> aboutWords = {
    "about",      "team",       "staff",      "our story", "our-story", "story",       "meet",
    "who we are", "who-we-are", "leadership", "owner",     "people",    "our company", "founder",
    "provider",   "doctor",     "physician",  "attorney",  "profile"};

// Phrases that mark a link as leading to a page with contact details.
inline constexpr std::array<std::string_view, 3> contactWords = {"contact", "about",
                                                                 "get in touch"};

// A link's host for comparison: lower-cased, then one leading "www." and after
// that one leading "m." removed ("M.Facebook.com" -> "facebook.com").
std::string linkHost(std::string_view host);

// The page's own host for comparison: lower-cased, one leading "www." removed.
// Its "m." stays, so only the page's own host counts, not its mobile twin.
std::string pageHost(std::string_view host);

// The socials key for a host that went through linkHost, or nullopt.
std::optional<std::string_view> socialKey(std::string_view host);

// The socials key of a business's web site entry when that entry is the
// business's page on a social service rather than a site of its own, with the
// page's address as stored: the entry with "https://" put in front when it
// names no scheme, and its fragment removed. Its query stays: some pages are
// named only there ("profile.php?id=..."). Any subdomain of a service counts
// as the service ("uk.linkedin.com", "web.facebook.com"). nullopt for another
// host, an entry that does not parse as an http(s) address, or a path that is
// no profile (isProfilePath).
struct SocialLink {
  std::string key;
  std::string url;
};
std::optional<SocialLink> siteAsSocialProfile(std::string_view website);

// Whether a path on a social host names a profile: not empty once its slashes
// are trimmed, and not a share button ("sharer", "share", "intent", "dialog")
// or an embedded widget ("plugins"). Case-sensitive.
bool isProfilePath(std::string_view path);

// Whether a path on the social service `key` is one post, photo or video
// rather than the profile that posted it ("/p/Cx1...", "/watch", ".../status/1"):
// galleries of posts often stand before the profile link itself.
bool isPostPath(std::string_view key, std::string_view path);

// Whether a lower-cased link description names a contact page.
bool mentionsContact(std::string_view description);
// The first of aboutWords in a lower-cased link description, if any.
std::optional<std::string_view> firstAboutWord(std::string_view description);

}  // namespace pemberlox
