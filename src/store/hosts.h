// Web hosts in comparable form: NormHost turns whatever a directory, an import
// or a page gave as a web address into a bare lower-case host, and
// isSharedHost tells the hosts (social networks, directories, site builders'
// shared domains) whose addresses say nothing about which business they belong
// to. Pure functions over a fixed table; thread-safe.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pemberlox {

// Hosts on which a business's web address does not identify the business:
// Facebook, Instagram, LinkedIn, Yelp, Google, Google's short links, Twitter,
// X, TikTok, YouTube, Linktree, Nextdoor, Thumbtack, Angi, HomeAdvisor, the
// Better Business Bureau, WhatsApp's click-to-chat links, Google's business
// profile sites, Google Sites and Square's online stores. Every subdomain of
// an entry is shared too.
inline constexpr std::array<std::string_view, 20> sharedHosts = {
    "facebook.com", "instagram.com", "linkedin.com",  "yelp.com",         "google.com",
    "goo.gl",       "twitter.com",   "x.com",         "tiktok.com",       "youtube.com",
    "linktr.ee",    "nextdoor.com",  "thumbtack.com", "angi.com",         "homeadvisor.com",
    "bbb.org",      "wa.me",         "business.site", "sites.google.com", "square.site",
};

// The host of the web address `text` without port, IPv6 brackets or a leading
// lower-case "www.", lower-cased; empty when the text names no host. A text
// without "://" is read as an http address ("example.com/about").
std::string NormHost(std::string_view text);

// True when `host` (from NormHost) is an entry of sharedHosts or a subdomain
// of one. The empty host is not shared.
bool isSharedHost(std::string_view host);

}  // namespace pemberlox
