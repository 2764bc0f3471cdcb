#include "store/hosts.h"

#include <cstdint>
#include <optional>

#include "base/url.h"

namespace pemberlox {

namespace {

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kDefaultScheme = "http://";
constexpr std::string_view kWww = "www.";

// The length of the white-space character (Unicode's definition, as addresses
// pasted from pages and spreadsheets bring no-break and wide spaces along)
// starting at s[i], or 0.
size_t spaceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const size_t left = s.size() - i;
  if (b(0) == ' ' || (b(0) >= '\t' && b(0) <= '\r')) return 1;
  if (left >= 2 && b(0) == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left < 3 || (b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) {
    return 0;
  }
  const uint32_t cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  const bool space = cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
                     cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
  return space ? 3 : 0;
}

std::string_view trimSpace(std::string_view s) {
  while (!s.empty()) {
    const size_t n = spaceAt(s, 0);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  // From the back: find the last position where a non-space starts.
  size_t end = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t n = spaceAt(s, i);
    if (n == 0) {
      ++i;
      // Skip the continuation bytes of this character.
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      end = i;
    } else {
      i += n;
    }
  }
  return s.substr(0, end);
}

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
