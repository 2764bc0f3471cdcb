// Writing CSV rows in the exact bytes of the program's exports: cells
// separated by commas, each row ending in one line feed, a cell quoted only
// when it has to be (a comma, a double quote, a carriage return or a line
// feed in it, white space first, or exactly "\."), a double quote inside
// quotes written twice, an empty cell written as nothing. Data rows pass
// every cell through the formula guard; header rows are written as given.
// Pure functions; thread-safe.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pemberlox {

// The byte-order mark every exported file begins with, so that spreadsheet
// programs read it as UTF-8.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Appends one data row, each cell guarded by csvCell.
void csvRow(std::string& out, std::span<const std::string_view> cells);

// Appends one header row, cells unguarded.
void csvHeaderRow(std::string& out, std::span<const std::string_view> cells);

}  // namespace pemberlox
