// Reading an imported file: CSV text (as the interface read it from the
// user's file) into the leads of its data rows, in file order, with the
// columns found by their headers. Nothing is stored here; the store's Import
// decides which leads are new. Pure function; thread-safe.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "store/records.h"

namespace pemberlox {

// The user errors of a file that cannot be imported.
inline constexpr std::string_view kNotACsv =
    "That file doesn't look like a CSV with a header row and at least one lead.";
inline constexpr std::string_view kNoNameColumn =
    "Couldn't find a business name column. Name it \"Business\" or \"Name\".";
inline constexpr std::string_view kTooManyRows =
    "That file has more than 100,000 leads. Split it into smaller files and import them one "
    "at a time.";

// More data rows than this are refused: one import is one batch under the
// store's lock, and a list that long is almost surely not a lead list.
inline constexpr size_t kMaxImportRows = 100'000;

// The leads of every data row (a leading UTF-8 byte-order mark is dropped).
// Fields are separated by commas, or by semicolons or tabs when the header row
// says so (csvSeparator). Errors, all user errors: kNotACsv for text with
// fewer than two rows, or that is no text at all (a NUL anywhere, or a control
// character other than a tab or a line end in the header row); kNoNameColumn;
// kTooManyRows.
Result<std::vector<Lead>> leadsFromCSV(std::string_view text);

}  // namespace pemberlox
