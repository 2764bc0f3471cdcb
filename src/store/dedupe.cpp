/*
 * Builds the text keys by which leads and searches are recognised as the same. DedupeKeys turns
 * one lead into a list of prefixed keys from its ids, phone, web host and name; a part that comes
 * out empty adds none. The norm functions strip case and punctuation, so that different spellings
 * of one value meet in one key. QueryKey does the like for a search and its source.
 */
#include "store/dedupe.h"

#include <re2/re2.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/white_space.h"
#include "store/hosts.h"

namespace pemberlox {

namespace {

constexpr size_t kMinPhoneDigits = 7;
constexpr size_t kMaxPhoneDigits = 10;
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// Names and places are reduced to a-z and 0-9, so this character cannot occur in them and marks
// where one ends: ab|c and a|bc stay apart.
constexpr char kNameSeparator = '|';

// The prefixes keep equal values from different fields apart, such as the same digits as a cid and
// as a phone number.
constexpr std::string_view kPlaceIdPrefix = "pid:";
constexpr std::string_view kCidPrefix = "cid:";
constexpr std::string_view kOsmPrefix = "osm:";
constexpr std::string_view kPhonePrefix = "tel:";
constexpr std::string_view kWebPrefix = "web:";
constexpr std::string_view kNamePlacePrefix = "na:";
constexpr std::string_view kNameCityPrefix = "nc:";

// Address parts that name no city: the country, and a state with or without
// its ZIP code, or anything that begins with a ZIP code.
constexpr std::string_view kCountryParts[] = {"usa", "united states"};
// Matches lower-case text only, so normCity lowers each part first. The first branch must fit the
// whole part, as tx, tx 78701 and tx 78701-1234 do; the second needs just five leading digits.
constexpr const char* kStateOrZipPattern = R"(^[a-z]{2}\s*\d{0,5}(-\d{4})?$|^\d{5})";

const RE2& stateOrZip() {
  static const RE2 re(kStateOrZipPattern);
  return re;
}

// Upper case is not accepted, so callers lower the character first.
bool isAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Lower-cased, keeping only a-z and 0-9.
std::string compact(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    c = lowerAscii(c);
    if (isAlnum(c)) out.push_back(c);
  }
  return out;
}

// Whether a host from NormHost can name a web site of its own: a domain has a
// dot and an IPv6 literal a colon. Spreadsheets put labels such as "Home" or
// "Work" in web site cells, and a key made of one would tie unrelated leads.
bool namesASite(std::string_view host) {
  return host.find_first_of(".:") != std::string_view::npos;
}

bool isStopWord(std::string_view w) {
  return std::find(std::begin(kNameStopWords), std::end(kNameStopWords), w) !=
         std::end(kNameStopWords);
}

void addKey(std::vector<std::string>& keys, std::string_view prefix, std::string_view text) {
  if (text.empty()) return;
  std::string k;
  k.reserve(prefix.size() + text.size());
  k.append(prefix).append(text);
  keys.push_back(std::move(k));
}

}  // namespace

std::string normPhone(std::string_view phone) {
  std::string digits;
  for (char c : phone) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  // Six digits or fewer give no key. Above ten the leading ones go, so 12345678901 becomes
  // 2345678901 and matches the number written without its first digit.
  if (digits.size() < kMinPhoneDigits) return "";
  if (digits.size() > kMaxPhoneDigits) digits.erase(0, digits.size() - kMaxPhoneDigits);
  return digits;
}

// Any other character ends a word, and the words are joined without a space, so "a-b" and "a b"
// come out alike. A name of stop words alone gives an empty text.
std::string normName(std::string_view name) {
  std::string out;
  std::string word;
  const auto endWord = [&] {
    if (!word.empty() && !isStopWord(word)) out += word;
    word.clear();
  };
  for (char c : name) {
    c = lowerAscii(c);
    if (isAlnum(c)) {
      word.push_back(c);
    } else {
      endWord();
    }
  }
  endWord();
  return out;
}

std::string normPlace(std::string_view address) {
  return compact(address.substr(0, address.find(',')));
}

// The last part that survives the checks wins: "Austin, TX 78701, USA" gives austin.
std::string normCity(std::string_view address) {
  std::string lastLower;
  size_t start = 0;
  while (start <= address.size()) {
    size_t comma = address.find(',', start);
    if (comma == std::string_view::npos) comma = address.size();
    std::string part(trimSpace(address.substr(start, comma - start)));
    // Moved on before the checks, since a continue would otherwise read the same part again. After
    // the last part it is size + 1, which ends the loop.
    start = comma + 1;
    for (char& c : part) c = lowerAscii(c);
    if (part.empty()) continue;
    if (std::find(std::begin(kCountryParts), std::end(kCountryParts), part) !=
        std::end(kCountryParts)) {
      continue;
    }
    if (RE2::PartialMatch(part, stateOrZip())) continue;
    lastLower = std::move(part);
  }
  return compact(lastLower);
}

std::vector<std::string> DedupeKeys(const Lead& lead) {
  std::vector<std::string> keys;
  addKey(keys, kPlaceIdPrefix, lead.placeId);
  addKey(keys, kCidPrefix, lead.cid);
  addKey(keys, kOsmPrefix, lead.osmId);
  addKey(keys, kPhonePrefix, normPhone(lead.phone));
  if (std::string host = NormHost(lead.website); namesASite(host) && !isSharedHost(host)) {
    addKey(keys, kWebPrefix, host);
  }
  const std::string name = normName(lead.name);
  // Without a name, the place or city alone would match every lead there, so neither key is made.
  if (!name.empty()) {
    if (std::string place = normPlace(lead.address); !place.empty()) {
      addKey(keys, kNamePlacePrefix, name + kNameSeparator + place);
    }
    if (std::string city = normCity(lead.address); !city.empty()) {
      addKey(keys, kNameCityPrefix, name + kNameSeparator + city);
    }
  }
  return keys;
}

// Case and spacing do not count: source google with "  Plumbers   in Austin " gives
// "google:plumbers in austin". A blank query leaves just the source and the colon.
std::string QueryKey(std::string_view source, std::string_view query) {
  std::string key(source);
  key.push_back(':');
  bool firstWord = true;
  size_t i = 0;
  while (true) {
    i = query.find_first_not_of(kWhiteSpace, i);
    if (i == std::string_view::npos) break;
    size_t end = query.find_first_of(kWhiteSpace, i);
    if (end == std::string_view::npos) end = query.size();
    if (!firstWord) key.push_back(' ');
    firstWord = false;
    for (char c : query.substr(i, end - i)) key.push_back(lowerAscii(c));
    i = end;
  }
  return key;
}

}  // namespace pemberlox
