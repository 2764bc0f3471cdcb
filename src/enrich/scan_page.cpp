#include "enrich/scan_page.h"

#include <re2/re2.h>

#include <unordered_set>

#include "base/ascii.h"
#include "base/html_entities.h"
#include "base/white_space.h"
#include "enrich/cf_email.h"
#include "enrich/clean_email.h"
#include "enrich/link_rules.h"

namespace pemberlox {
namespace {

const RE2& mailtoPattern() {
  static const RE2 re("(?i)mailto:([^\"'?<>\\s]+)");
  return re;
}

const RE2& cfEmailPattern() {
  static const RE2 re("data-cfemail=\"([0-9a-fA-F]+)\"");
  return re;
}

const RE2& anchorPattern() {
  static const RE2 re("(?is)<a\\s[^>]*href\\s*=\\s*[\"']([^\"']+)[\"'][^>]*>(.*?)</a>");
  return re;
}

// Markup the browser never shows as the page: comments (often a template's
// leftovers from an earlier client), <template> elements and scripts that hold
// client-side templates. Addresses there are not the business's.
const RE2& deadMarkupPattern() {
  static const RE2 re(
      "(?is)<!--.*?-->|<template\\b.*?</template>|"
      "<script\\b[^>]*\\btype\\s*=\\s*[\"']?[^\"'>]*template[^>]*>.*?</script>");
  return re;
}

const RE2& tagPattern() {
  static const RE2 re("(?s)<[^>]+>");
  return re;
}

std::string_view view(const re2::StringPiece& p) {
  return {p.data(), p.size()};
}

// Calls f(groups) for every match of `re` in `text`, left to right; groups[0]
// is the whole match, then N - 1 capture groups.
template <int N, typename F>
void forEachMatch(std::string_view text, const RE2& re, F&& f) {
  const re2::StringPiece input(text.data(), text.size());
  re2::StringPiece groups[N];
  size_t pos = 0;
  while (pos <= text.size() && re.Match(input, pos, input.size(), RE2::UNANCHORED, groups, N)) {
    f(groups);
    size_t end = static_cast<size_t>(groups[0].data() - text.data()) + groups[0].size();
    pos = end > pos ? end : pos + 1;
  }
}

// `html` without its dead markup, kept in `storage` when there was any to
// remove; most pages need no copy.
std::string_view withoutDeadMarkup(std::string_view html, std::string& storage) {
  if (html.find("<!--") == std::string_view::npos &&
      html.find("template") == std::string_view::npos) {
    return html;
  }
  storage.assign(html);
  RE2::GlobalReplace(&storage, deadMarkupPattern(), " ");
  return storage;
}

std::string replaceTags(std::string_view html) {
  std::string out(html);
  RE2::GlobalReplace(&out, tagPattern(), " ");
  return out;
}

// The page's text: every tag replaced by one space, then character references
// decoded. Script and style text stays, so addresses written by scripts count
// too. Done in one pass: a reference never spans a tag (the space that replaces
// the tag ends it), so each piece between tags can be decoded on its own.
std::string pageText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  size_t copied = 0;
  forEachMatch<1>(html, tagPattern(), [&](auto* g) {
    const size_t start = static_cast<size_t>(g[0].data() - html.data());
    appendDecodedHtmlEntities(text, html.substr(copied, start - copied));
    text += ' ';
    copied = start + g[0].size();
  });
  appendDecodedHtmlEntities(text, html.substr(copied));
  return text;
}

class Scanner {
 public:
  Scanner(std::string_view body, const URL& page)
      : body_(body),
        resolver_(page),
        ownHost_(pageHost(page.host)),
        self_(page.textWithoutFragment()) {}

  PageFindings run() {
    std::string storage;
    const std::string_view live = withoutDeadMarkup(body_, storage);
    forEachMatch<2>(live, mailtoPattern(), [&](auto* g) { addEmail(view(g[1])); });
    forEachMatch<2>(live, cfEmailPattern(), [&](auto* g) { addEmail(decodeCFEmail(view(g[1]))); });
    const std::string text = pageText(live);
    forEachMatch<1>(text, emailPattern(), [&](auto* g) { addEmail(view(g[0])); });
    forEachMatch<3>(body_, anchorPattern(), [&](auto* g) { addLink(view(g[1]), view(g[2])); });
    return std::move(found_);
  }

 private:
  // One set of taken addresses for all three sources: an address found twice
  // stays at its first place.
  void addEmail(std::string_view raw) {
    std::string email = cleanEmail(raw, ownHost_);
    if (!email.empty() && takenEmails_.insert(email).second)
      found_.emails.push_back(std::move(email));
  }

  void addLink(std::string_view rawHref, std::string_view innerHtml) {
    const std::string href = decodeHtmlEntities(rawHref, HtmlTextKind::kAttribute);
    auto link = resolver_.resolve(trimSpace(href));
    if (!link || (link->scheme != "http" && link->scheme != "https") || link->host.empty()) return;
    const std::string host = linkHost(link->host);
    const std::string path = percentDecode(link->path).value_or(link->path);

    if (auto key = socialKey(host)) {
      // Share buttons and widgets point at the service, not at the business.
      if (!isProfilePath(path) || isPostPath(*key, path) ||
          found_.socials.contains(std::string(*key)))
        return;
      found_.socials.emplace(*key, link->textWithoutQueryAndFragment());
      return;
    }
    if (host != ownHost_) return;

    std::string description = replaceTags(innerHtml) + " " + path;
    description = lowerAscii(description);
    std::string target = link->textWithoutFragment();
    if (target == self_) return;
    if (mentionsContact(description) && contactSeen_.insert(target).second)
      found_.contactLinks.push_back(target);
    if (firstAboutWord(description) && aboutSeen_.insert(target).second)
      found_.aboutLinks.push_back(std::move(target));
  }

  std::string_view body_;
  const ReferenceResolver resolver_;
  const std::string ownHost_;
  const std::string self_;
  PageFindings found_;
  std::unordered_set<std::string> takenEmails_, contactSeen_, aboutSeen_;
};

}  // namespace

PageFindings scanPage(std::string_view body, const URL& pageURL) {
  return Scanner(body, pageURL).run();
}

}  // namespace pemberlox
