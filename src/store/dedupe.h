// Duplicate keys: the short texts by which the program recognises a business
// it has already stored or that the user deleted, whichever search, source or
// import brings it again. A lead yields up to seven keys from its identifiers,
// phone, web host, name and address; the store's index maps each key to the
// lead holding it. Pure functions of their text; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace pemberlox {

// Name words that say what kind of company it is rather than which one, so
// "Joe's Plumbing LLC" and "Joe's Plumbing" are the same business.
inline constexpr std::string_view kNameStopWords[] = {
    "llc", "inc", "co", "corp", "ltd", "the", "and", "company", "services", "service",
};

// The digits of a phone number: empty below 7 digits, the last 10 above 10
// (so a leading country code 1 and the bare ten-digit number agree).
std::string normPhone(std::string_view phone);

// The name lower-cased, split at every character other than a-z and 0-9,
// stop words dropped and the rest joined: "Joe's Plumbing & Heating, LLC"
// gives "joesplumbingheating".
std::string normName(std::string_view name);

// The address up to its first comma, lower-cased, with everything other than
// a-z and 0-9 removed: "123 Main St., Austin, TX 78701" gives "123mainst".
std::string normPlace(std::string_view address);

// The last comma-separated part of the address that is not a country, a state
// with or without ZIP code, or a bare ZIP code, lower-cased with everything
// other than a-z and 0-9 removed; empty when no part is left.
std::string normCity(std::string_view address);

// The lead's duplicate keys, each only when its text part is not empty, in
// this order: "pid:", "cid:", "osm:", "tel:", "web:" (not for shared hosts,
// nor for a host with no dot that is no IP address, such as "Home"),
// "na:" name|place, "nc:" name|city. Identifiers are taken exactly as stored.
std::vector<std::string> DedupeKeys(const Lead& lead);

// The key of a search record: source, ":", then the query lower-cased with its
// words joined by single blanks ("google:plumbers in austin").
std::string QueryKey(std::string_view source, std::string_view query);

}  // namespace pemberlox
