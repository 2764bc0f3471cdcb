#include "outreach/csv_row.h"

#include "base/white_space.h"
#include "outreach/csv_cell.h"

namespace pemberlox {
namespace {

constexpr char kSeparator = ',';
constexpr char kQuote = '"';
constexpr char kRowEnd = '\n';
// Some readers take a lone "\." for the end of the data.
constexpr std::string_view kEndOfDataMark = "\\.";

constexpr std::string_view kMustQuote = ",\"\r\n";

// Whether `prefix` + `cell` must be written in quotes.
bool needsQuotes(std::string_view prefix, std::string_view cell) {
  if (cell.find_first_of(kMustQuote) != std::string_view::npos) return true;
  // With the guard's quote in front, a cell never starts with white space and
  // is never exactly "\.".
  if (!prefix.empty() || cell.empty()) return false;
  return cell == kEndOfDataMark || spaceAt(cell, 0) > 0;
}

// Appends `cell`, with `prefix` (the guard's quote or nothing) in front.
void appendCell(std::string& out, std::string_view prefix, std::string_view cell) {
  if (!needsQuotes(prefix, cell)) {
    out += prefix;
    out += cell;
    return;
  }
  out += kQuote;
  out += prefix;
  for (size_t i = 0;;) {
    const size_t q = cell.find(kQuote, i);
    out.append(cell.substr(i, q == std::string_view::npos ? std::string_view::npos : q + 1 - i));
    if (q == std::string_view::npos) break;
    out += kQuote;
    i = q + 1;
  }
  out += kQuote;
}

template <bool kGuarded>
void appendRow(std::string& out, std::span<const std::string_view> cells) {
  bool first = true;
  for (std::string_view cell : cells) {
    if (!first) out += kSeparator;
    first = false;
    appendCell(out, kGuarded && needsFormulaGuard(cell) ? kFormulaGuard : std::string_view(), cell);
  }
  out += kRowEnd;
}

}  // namespace

void csvRow(std::string& out, std::span<const std::string_view> cells) {
  appendRow<true>(out, cells);
}

void csvHeaderRow(std::string& out, std::span<const std::string_view> cells) {
  appendRow<false>(out, cells);
}

}  // namespace pemberlox
