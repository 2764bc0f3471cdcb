// URLs as RFC 3986 writes them: parsing an absolute URL into its parts and
// resolving a reference (a link's href, a Location header) against a base.
// uriparser does the grammar; a URL that it refuses is treated as no URL at all.
// Values and pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pemberlox {

// The parts of an absolute URL, each as written (percent escapes kept), except
// the scheme, which is lower-cased because schemes are case-insensitive.
struct URL {
  std::string scheme;  // "https"
  bool hasAuthority = false;
  std::string userInfo;  // "user:pass", empty when none
  std::string host;      // "Example.com", "10.0.0.5", "::1" (no brackets)
  bool ipv6Host = false;
  std::string port;                     // "8080", empty when none
  std::string path;                     // "/a/b%20c", may be empty
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  // The URL written out again ("https://Example.com/a?b#c").
  std::string text() const;
  std::string textWithoutFragment() const;
  std::string textWithoutQueryAndFragment() const;
  // The port to connect to: the written one, else 80 for http and 443 for
  // https; nullopt when the written port is not a number from 0 to 65535 or
  // the scheme has no default.
  std::optional<uint16_t> portNumber() const;
  // The host as it goes before ":port" in "host:port" ("[::1]" for IPv6).
  std::string hostForAuthority() const;
};

// Parses an absolute URL (with a scheme); nullopt for anything else.
std::optional<URL> parseURL(std::string_view text);
// Resolves `ref` against `base` (RFC 3986 section 5.2, dot segments removed).
std::optional<URL> resolveReference(const URL& base, std::string_view ref);

// The same for many references against one base (every link of a page): the
// base is parsed once. resolve() may be called from several threads at once.
class ReferenceResolver {
 public:
  explicit ReferenceResolver(const URL& base);
  ~ReferenceResolver();
  ReferenceResolver(const ReferenceResolver&) = delete;
  ReferenceResolver& operator=(const ReferenceResolver&) = delete;

  std::optional<URL> resolve(std::string_view ref) const;

 private:
  struct Base;
  std::unique_ptr<Base> base_;
};
// The same on texts: the absolute URL that `ref` names when read on the page
// at `base`, or nullopt when either does not parse.
std::optional<std::string> resolveURL(std::string_view base, std::string_view ref);

// What a "+" stands for: itself in a URL's path, a blank in a form value.
enum class PlusSign { kPlus, kBlank };

// "%41" becomes "A". Fails ("invalid URL escape \"%zz\"") when a "%" is not
// followed by two hexadecimal digits.
Result<std::string> percentDecode(std::string_view s, PlusSign plus = PlusSign::kPlus);

// The address behind a Google redirect link: for "/url?q=..." (as Google's
// answers give it, relative) or "https://www.google.<country>/url?q=...", the
// first "q" (else "url") value that decodes to an absolute http(s) address,
// once decoded. Any other text, or a redirect to anything else, comes back as
// it was.
std::string unwrapGoogleRedirect(std::string_view link);

}  // namespace pemberlox
