// Statements in page text that name a business's person next to a role:
// "Maria Lopez, Owner", "Maria Lopez (Co-Owner)", "Our founder Maria Lopez",
// "Owned and operated by Maria Lopez", or a name line beside a role line. The
// scan is personFinder::scanText; these are its guards, pure and thread-safe.
// The patterns are compiled once and shared read-only by all workers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

// A person's name: a capitalised first name (maybe hyphenated), an optional
// middle initial, then one or two surname parts, each maybe after particles
// such as "de la" or "van", with inner apostrophes and one hyphen allowed.
inline constexpr std::string_view kName =
    "([A-Z][a-z]+(?:-[A-Z][a-z]+)?(?:\\s+[A-Z]\\.)?(?:\\s+(?:(?:de|del|da|di|la|le|van|von|"
    "du|dos|das)\\s+)*[A-Z][a-zA-Z'’]*[a-z](?:-[A-Z][a-zA-Z'’]*[a-z])?){1,2})";
// The roles worth naming a contact by, in any letter case; no group of its own.
inline constexpr std::string_view kRole =
    "(?i:(?:owner[\\s-]*(?:&|and|/)?\\s*operator|co-?owner|owner(?:\\s*(?:&|and|/)\\s*(?:"
    "founder|ceo|president))?|(?:co-?)?founder(?:\\s*(?:&|and|/|,)\\s*(?:owner|ceo|president|"
    "principal))?|president(?:\\s*(?:&|and|/)\\s*ceo)?|chief executive officer|ceo|"
    "proprietor|principal|managing partner|managing director|general manager|operations "
    "manager|office manager))";

// True when `before`, the text in front of a statement, marks it as the
// signature of a quotation: it holds a double quote (straight or curly) or
// ends with a dash, tilde or horizontal bar, as reviews signed
// "— Maria Lopez, Owner of ..." do.
bool looksLikeAttribution(std::string_view before);

// True when the role that ends at byte `roleEnd` of `line` is a whole word
// used as a title: not "Owners", "Owner’s" or "owner-run", and "Principal" not
// followed by a capitalised word ("Principal Engineer") unless "of" or "at".
bool roleEndsCleanly(std::string_view line, size_t roleEnd, std::string_view role);

// The role that ends at byte `roleEnd` of `line`, with the second title the
// line joins to it ("Owner" and " and Contractor" give "Owner and
// Contractor"); a first name there starts another person, and the business's
// own words (`biz`) name the business, not a title.
std::string roleWithPartner(std::string_view line, size_t roleEnd, std::string_view role,
                            const std::vector<std::string>& biz);

}  // namespace pemberlox
