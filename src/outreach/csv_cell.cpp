#include "outreach/csv_cell.h"

#include <re2/re2.h>

namespace pemberlox {
namespace {

// A number a person would write: digits with an optional sign, blanks,
// brackets, dots and hyphens. Such a cell stays as it is so that phone
// numbers and negative figures keep their form.
const RE2& phoneLike() {
  static const RE2 re("^[+\\-]?[\\d\\s().\\-]+$");
  return re;
}

}  // namespace

bool needsFormulaGuard(std::string_view cell) {
  if (cell.empty()) return false;
  switch (cell.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
      return true;
    case '+':
    case '-':
      return !RE2::FullMatch(cell, phoneLike());
    default:
      return false;
  }
}

std::string csvCell(std::string_view cell) {
  if (!needsFormulaGuard(cell)) return std::string(cell);
  std::string out;
  out.reserve(cell.size() + 1);
  out += kFormulaGuard;
  out += cell;
  return out;
}

}  // namespace pemberlox
