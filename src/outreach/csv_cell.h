// The formula guard of exported spreadsheet cells. A spreadsheet program
// reads a cell that begins with "=", "+", "-" or "@" (and, in some, a tab or a
// carriage return) as a formula, so text that came from web sites or the user
// could run as one when the file is opened. Pure function; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// What the guard puts in front of a cell that could be read as a formula.
inline constexpr std::string_view kFormulaGuard = "'";

// Whether the cell needs the guard's single quote in front (see csvCell).
bool needsFormulaGuard(std::string_view cell);

// The cell as it may be written: a single quote is put in front of a cell
// that begins with "=", "@", a tab or a carriage return, and of one that
// begins with "+" or "-" unless the whole cell is a phone-like number
// ("+49 30 12 34 56", "-5"). Every other cell, the empty one included, is
// returned unchanged.
std::string csvCell(std::string_view cell);

}  // namespace pemberlox
