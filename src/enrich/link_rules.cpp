#include "enrich/link_rules.h"

#include <algorithm>

#include "base/ascii.h"

namespace pemberlox {
namespace {

constexpr std::string_view kShareStarts[] = {"sharer", "share", "intent", "dialog"};
constexpr std::string_view kWidgetMark = "plugins";

std::string_view dropPrefix(std::string_view s, std::string_view prefix) {
  if (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

}  // namespace

std::string linkHost(std::string_view host) {
  std::string lower = lowerAscii(host);
  return std::string(dropPrefix(dropPrefix(lower, "www."), "m."));
}

std::string pageHost(std::string_view host) {
  std::string lower = lowerAscii(host);
  return std::string(dropPrefix(lower, "www."));
}

std::optional<std::string_view> socialKey(std::string_view host) {
  for (const SocialHost& s : socialHosts)
    if (s.host == host) return s.key;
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

bool mentionsContact(std::string_view description) {
  return std::ranges::any_of(contactWords, [&](std::string_view w) {
    return description.find(w) != std::string_view::npos;
  });
}

std::optional<std::string_view> firstAboutWord(std::string_view description) {
  for (std::string_view w : aboutWords)
    if (description.find(w) != std::string_view::npos) return w;
  return std::nullopt;
}

}  // namespace pemberlox
