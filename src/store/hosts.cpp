#include "store/hosts.h"

#include <optional>

#include "base/url.h"
#include "base/white_space.h"

namespace pemberlox {

namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kDefaultScheme = "http://";
constexpr std::string_view kWww = "www.";

bool isSchemeChar(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string NormHost(std::string_view text) {
  const std::string_view t = trimSpace(text);
  if (t.empty()) return "";
  std::string s = t.find(kSchemeSeparator) == std::string_view::npos
                      ? std::string(kDefaultScheme) + std::string(t)
                      : std::string(t);
  // Only the scheme and authority are parsed: the host is decided there, and
  // the strict URL grammar would otherwise throw away the host of an address
  // whose path or query holds a blank, "|" or a non-ASCII letter, which sites
  // and directories write all the time.
  const size_t sep = s.find(kSchemeSeparator);
  bool scheme = sep > 0;
  for (size_t i = 0; i < sep && scheme; ++i) scheme = isSchemeChar(s[i], i == 0);
  if (!scheme) return "";  // "example.com/?r=https://..." names no host
  const size_t authorityEnd = s.find_first_of("/?#", sep + kSchemeSeparator.size());
  if (authorityEnd != std::string::npos) s.resize(authorityEnd);

  const std::optional<URL> url = parseURL(s);
  if (!url || url->host.empty()) return "";
  std::string host = url->host;  // without port and IPv6 brackets
  // Only the lower-case prefix is dropped, before lower-casing: "WWW.x.com"
  // keeps its "www.", so the "web:" keys already saved in data files and
  // blocked lists stay the keys of the same businesses.
  if (host.starts_with(kWww)) host.erase(0, kWww.size());
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return host;
}

bool isSharedHost(std::string_view host) {
  if (host.empty()) return false;
  for (std::string_view entry : sharedHosts) {
    if (host == entry) return true;
    if (host.size() > entry.size() && host.ends_with(entry) &&
        host[host.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace pemberlox
