// Turning one data row of an imported file into a lead: the cells of the
// recognised columns, trimmed of white space, and nothing else (ratings,
// links, cities and dates in the file are not taken). Pure functions;
// thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "outreach/import_columns.h"
#include "store/records.h"

namespace pemberlox {

// The `query` of every imported lead.
inline constexpr std::string_view kImportedQuery = "Imported list";

// The status a status cell gives: a pipeline status written exactly is kept,
// "Not contacted" in any case is "New", "Sent" in any case is "Contacted",
// anything else is empty (the store then makes it "New").
std::string importedStatus(std::string_view cell);

// The addresses in the e-mail cell and then the other-e-mails cell, split at
// semicolons, commas, blanks, tabs and line breaks, in their order, each
// cleaned as the user's own (cleanImportedEmail); the same address twice is
// kept twice.
std::vector<std::string> importedEmails(std::string_view email, std::string_view otherEmails);

// The lead of one data row; a cell past the end of a short row is empty. In a
// file without a contact-name column, the first- and last-name cells make the
// contact's name.
Lead importedLead(const ImportColumns& columns, std::span<const std::string> row);

}  // namespace pemberlox
