// fillTemplate: an e-mail template's subject or body filled in for one lead.
// The interface fills its previews alike, so the rule is spelled out here:
//   - "{first_name}": GreetingName of the lead (outreach/greeting_name.h), or
//     "there" when that is empty;
//   - "{business}": the lead's name, unchanged (empty stays empty);
//   - "{category}": the lead's category lower-cased code point by code point
//     with Unicode's simple lower-case mapping (lowerCase of base/lower_case.h,
//     so "İ" becomes "i", one code point; the page's previews lower with the
//     same generated table), or "business" when the category is empty; the
//     category is not trimmed;
//   - "{city}": cityOf the lead's address (outreach/city_of.h), or "your area".
// The text is read once from left to right and each placeholder, spelled
// exactly so (case-sensitive), is replaced by its value; inserted values are
// never read again, so a business called "{city} $& Co" keeps that name. Any
// other text, other brace words ("{First_Name}", "{name}") and the bracketed
// blanks ("[Your name]") included, is copied unchanged.
// Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "store/records.h"

namespace pemberlox {

std::string fillTemplate(std::string_view text, const Lead& lead);

}  // namespace pemberlox
