#include "base/url.h"

#include <uriparser/Uri.h>

#include <array>
#include <charconv>
#include <memory>

#include "base/ascii.h"
#include "base/utf8.h"

namespace pemberlox {
namespace {

constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kHttpsPort = 443;

// Google's click-through redirect: the path, and the parameters that may hold
// the address it leads to, in the order they are tried.
constexpr std::string_view kGoogleRedirectPath = "/url";
constexpr std::array<std::string_view, 2> kGoogleRedirectTargetKeys = {"q", "url"};

// Owns a parsed UriUriA; the text it was parsed from must outlive it.
struct ParsedUri {
  UriUriA uri{};
  // Set only when `uri` was filled with success; the destructor frees on this flag. Copying is
  // barred because two copies would free the same members.
  bool ok = false;
  ParsedUri() = default;
  ParsedUri(const ParsedUri&) = delete;
  ParsedUri& operator=(const ParsedUri&) = delete;
  ~ParsedUri() {
    if (ok) uriFreeUriMembersA(&uri);
  }
};

bool parseInto(std::string_view text, ParsedUri& out) {
  const char* errorPos = nullptr;
  // Takes both ends of the text, as a string_view need not end in a zero byte.
  out.ok = uriParseSingleUriExA(&out.uri, text.data(), text.data() + text.size(), &errorPos) ==
           URI_SUCCESS;
  return out.ok;
}

std::string rangeText(const UriTextRangeA& r) {
  if (r.first == nullptr || r.afterLast == nullptr) return {};
  return std::string(r.first, r.afterLast);
}

// Keeps a missing part (nullopt) apart from one that is present but empty, so that compose()
// writes a bare "?" or "#" again.
std::optional<std::string> optionalRange(const UriTextRangeA& r) {
  if (r.first == nullptr) return std::nullopt;
  return rangeText(r);
}

// Copies the parts out of uriparser's structure; nullopt for a relative reference.
std::optional<URL> fromUri(const UriUriA& u) {
  if (u.scheme.first == nullptr) return std::nullopt;
  URL url;
  url.scheme = lowerAscii(rangeText(u.scheme));
  url.hasAuthority = u.hostText.first != nullptr;
  url.userInfo = rangeText(u.userInfo);
  url.host = rangeText(u.hostText);
  url.ipv6Host = u.hostData.ip6 != nullptr;
  url.port = rangeText(u.portText);
  // Segments joined by "/", with a leading "/" when there is a host or the
  // path is absolute; a host with no segments has an empty path, not "/".
  for (const UriPathSegmentA* seg = u.pathHead; seg != nullptr; seg = seg->next) {
    if (seg != u.pathHead || url.hasAuthority || u.absolutePath) url.path += '/';
    url.path.append(seg->text.first, seg->text.afterLast);
  }
  if (u.pathHead == nullptr && u.absolutePath) url.path += '/';
  url.query = optionalRange(u.query);
  url.fragment = optionalRange(u.fragment);
  return url;
}

std::string compose(const URL& u, bool withQuery, bool withFragment) {
  std::string s = u.scheme + ":";
  if (u.hasAuthority) {
    s += "//";
    if (!u.userInfo.empty()) s += u.userInfo + "@";
    s += u.hostForAuthority();
    if (!u.port.empty()) s += ":" + u.port;
  }
  s += u.path;
  if (withQuery && u.query) s += "?" + *u.query;
  if (withFragment && u.fragment) s += "#" + *u.fragment;
  return s;
}

bool lowerLetters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// "google.com", "www.google.fr", "www.google.co.uk", "google.com.au": Google's
// own hosts, and not "www.google.example.net".
bool isGoogleHost(std::string_view host) {
  const std::string lower = lowerAscii(host);
  std::string_view h = lower;
  if (h.starts_with("www.")) h.remove_prefix(4);
  if (!h.starts_with("google.")) return false;
  h.remove_prefix(7);
  const size_t dot = h.find('.');
  if (dot == std::string_view::npos) return h.size() <= 3 && lowerLetters(h);
  const std::string_view second = h.substr(0, dot), country = h.substr(dot + 1);
  return (second == "co" || second == "com") && country.size() == 2 && lowerLetters(country);
}

// The query of a Google redirect link, or nullopt when `link` is none.
std::optional<std::string_view> googleRedirectQuery(std::string_view link) {
  const std::string_view relative = "/url?";
  if (link.starts_with(relative)) {
    std::string_view query = link.substr(relative.size());
    return query.substr(0, query.find('#'));
  }
  const auto url = parseURL(link);
  if (!url || (url->scheme != "http" && url->scheme != "https") || !url->userInfo.empty() ||
      !url->port.empty() || url->path != kGoogleRedirectPath || !url->query ||
      !isGoogleHost(url->host)) {
    return std::nullopt;
  }
  // The view points into `link`, which holds the same query text.
  const size_t at = link.find('?');
  std::string_view query = link.substr(at + 1);
  return query.substr(0, query.find('#'));
}

// Whether a URL may hold `c` as it is: unreserved, reserved, or a "%".
bool urlByte(char c) {
  constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=%";
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kMarks.find(c) != std::string_view::npos;
}

// `value` once decoded when it is an absolute http(s) address with a host.
// Bytes a URL cannot hold as they are (a blank, "|", UTF-8) are escaped
// again, so the text stays an address.
std::optional<std::string> httpTarget(std::string_view value) {
  auto decoded = percentDecode(value);
  if (!decoded) return std::nullopt;
  std::string target;
  target.reserve(decoded->size());
  for (const char c : *decoded) {
    const auto b = static_cast<unsigned char>(c);
    if (!urlByte(c)) {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      target += '%';
      target += kHex[b >> 4];
      target += kHex[b & 0xF];
    } else {
      target += c;
    }
  }
  const auto url = parseURL(target);
  if (!url || (url->scheme != "http" && url->scheme != "https") || url->host.empty()) {
    return std::nullopt;
  }
  return target;
}

}  // namespace

std::string URL::text() const {
  return compose(*this, true, true);
}
std::string URL::textWithoutFragment() const {
  return compose(*this, true, false);
}
std::string URL::textWithoutQueryAndFragment() const {
  return compose(*this, false, false);
}

std::string URL::hostForAuthority() const {
  return ipv6Host ? "[" + host + "]" : host;
}

std::optional<uint16_t> URL::portNumber() const {
  if (port.empty()) {
    // The comparison is case-sensitive; fromUri() has already put the scheme in lower case.
    if (scheme == "http") return kHttpPort;
    if (scheme == "https") return kHttpsPort;
    return std::nullopt;
  }
  unsigned value = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  // The whole text must be a number: "80x" stops before the end, and 70000 fits `value` but not a
  // port.
  if (ec != std::errc() || end != port.data() + port.size() || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

std::optional<URL> parseURL(std::string_view text) {
  ParsedUri p;
  if (!parseInto(text, p)) return std::nullopt;
  // The URL holds copies, so it stays valid after `p` is freed and `text` is gone.
  return fromUri(p.uri);
}

// The parsed base points into its own text, so both live together.
struct ReferenceResolver::Base {
  std::string text;
  ParsedUri parsed;
};

ReferenceResolver::ReferenceResolver(const URL& base) : base_(std::make_unique<Base>()) {
  // The text is stored before it is parsed and must not change afterwards, since `parsed` points
  // into it. A failed parse is not reported here; resolve() then returns nullopt for every
  // reference.
  base_->text = base.text();
  parseInto(base_->text, base_->parsed);
}

// Defined here because unique_ptr needs the complete Base to delete it.
ReferenceResolver::~ReferenceResolver() = default;

std::optional<URL> ReferenceResolver::resolve(std::string_view ref) const {
  ParsedUri r, out;
  if (!base_->parsed.ok || !parseInto(ref, r)) return std::nullopt;
  out.ok =
      uriAddBaseUriExA(&out.uri, &r.uri, &base_->parsed.uri, URI_RESOLVE_STRICTLY) == URI_SUCCESS;
  if (!out.ok) return std::nullopt;
  // The result may point into `ref` and the base text, so its parts are copied out before
  // returning.
  return fromUri(out.uri);
}

std::optional<URL> resolveReference(const URL& base, std::string_view ref) {
  // Parses the base anew on each call; a ReferenceResolver kept by the caller does so once for
  // many references.
  return ReferenceResolver(base).resolve(ref);
}

std::optional<std::string> resolveURL(std::string_view base, std::string_view ref) {
  auto b = parseURL(base);
  // A base without a scheme ends here too, as parseURL() refuses relative references.
  if (!b) return std::nullopt;
  auto u = resolveReference(*b, ref);
  if (!u) return std::nullopt;
  return u->text();
}

Result<std::string> percentDecode(std::string_view s, PlusSign plus) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plus == PlusSign::kBlank) {
      out += ' ';
      continue;
    }
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: "%41" gives 4 * 16 + 1 = 65, "A", while a cut-off "%4"
    // fails as a whole.
    const int hi = i + 2 < s.size() ? hexDigitValue(s[i + 1]) : -1;
    const int lo = i + 2 < s.size() ? hexDigitValue(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      return fail("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
    }
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits, and the loop's own step passes the "%". Decoded bytes are not looked
    // at again, so "%2B" stays "+" even under kBlank.
    i += 2;
  }
  return out;
}

std::string unwrapGoogleRedirect(std::string_view link) {
  const auto query = googleRedirectQuery(link);
  if (!query) return std::string(link);
  // The first value of each key, as a form decoder would take it.
  std::array<std::optional<std::string_view>, kGoogleRedirectTargetKeys.size()> values;
  std::string_view rest = *query;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    const size_t eq = piece.find('=');
    auto name = percentDecode(piece.substr(0, eq), PlusSign::kBlank);
    if (!name || eq == std::string_view::npos) continue;
    for (size_t k = 0; k < values.size(); ++k) {
      if (*name == kGoogleRedirectTargetKeys[k] && !values[k]) values[k] = piece.substr(eq + 1);
    }
  }
  for (const auto& value : values) {
    if (!value) continue;
    // A "+" stays itself: an address holds no blanks, and one that meant a
    // blank in its own query keeps meaning it there.
    if (auto target = httpTarget(*value)) return *target;
  }
  return std::string(link);
}

}  // namespace pemberlox
