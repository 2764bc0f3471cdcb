// cleanEmail: turns a raw e-mail candidate from a page (a mailto target, a
// decoded obfuscated attribute, a match in the page text) into a lower-case
// address, or rejects it: asset names, placeholder and site-builder domains,
// sample local parts and machine-made identifiers never become leads' addresses.
// cleanImportedEmail does the same for an address from the user's own file,
// where those filters would drop real contacts. The lists and the pattern are
// built once and only read; thread-safe.
#pragma once

#include <re2/re2.h>

#include <array>
#include <string>
#include <string_view>

namespace pemberlox {

// Endings of the whole candidate that mark an image or asset name
// ("logo@2x.png"), not an address.
inline constexpr std::array<std::string_view, 10> badEmailSuffixes = {
    ".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg", ".css", ".js", ".avif", ".ico"};

// Domains that never belong to a business: reserved examples, placeholders of
// site templates, site builders and error-reporting services. A subdomain of
// one counts as the domain itself.
inline constexpr std::array<std::string_view, 15> badEmailDomains = {"example.com",
                                                                     "example.org",
                                                                     "domain.com",
                                                                     "yourdomain.com",
                                                                     "email.com",
                                                                     "yoursite.com",
                                                                     "mysite.com",
                                                                     "wix.com",
                                                                     "wixpress.com",
                                                                     "sentry.wixpress.com",
                                                                     "sentry-next.wixpress.com",
                                                                     "squarespace.com",
                                                                     "godaddy.com",
                                                                     "sentry.io",
                                                                     "ingest.sentry.io"};

// Placeholder local parts, compared with the whole part before the "@".
inline constexpr std::array<std::string_view, 13> badEmailLocals = {
    "you",      "your", "name", "user",    "username",  "test",      "email",
    "yourname", "john", "jane", "johndoe", "firstname", "first.last"};

// The placeholder local parts that are also people's first names.
inline constexpr std::array<std::string_view, 2> placeholderFirstNames = {"john", "jane"};

// An e-mail address somewhere in a text; shared with the page scan.
const RE2& emailPattern();

// The cleaned address, or empty text when the candidate is rejected.
// `ownHost`, the page's own host without "www." (lower case), keeps an address
// there whose local part is a first name among the placeholders ("john@" on
// johnsroofing.com is John's mailbox; "john@" elsewhere is sample text).
std::string cleanEmail(std::string_view raw, std::string_view ownHost = {});

// An address from an imported file, cleaned as cleanEmail cleans (entities,
// percent escapes, case, edge punctuation) and kept whenever it is an address
// at all: on the user's own list "john@" or an address at a site builder's
// domain is a real contact, not a web page's sample text.
std::string cleanImportedEmail(std::string_view raw);

}  // namespace pemberlox
