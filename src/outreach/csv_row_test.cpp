/*
 * Covers the formula guard and the row writer, first apart and then together. csvCell is checked
 * directly; the other tests go through the row helper, which picks csvRow or csvHeaderRow, so they
 * see guarding, quoting, separators and the closing line feed in one string.
 */
#include "outreach/csv_row.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "outreach/csv_cell.h"

namespace pemberlox {
namespace {

TEST(CsvCell, GuardsCellsThatASpreadsheetWouldReadAsFormulas) {
  struct Case {
    std::string_view in, want;
  };
  // A leading sign is let through only if the whole cell fits the phone pattern. "-" fits because
  // a hyphen is also allowed after the optional sign; "+" doesn't, as a plus is allowed only as
  // that sign, which also gets "-2+3" guarded.
  const Case cases[] = {
      {"=HYPERLINK(\"http://evil\",\"x\")", "'=HYPERLINK(\"http://evil\",\"x\")"},
      {"+1 (512) 555 12 34", "+1 (512) 555 12 34"},
      {"+49 30 12 34 56", "+49 30 12 34 56"},
      {"-5", "-5"},
      {"-", "-"},
      {"-call back", "'-call back"},
      {"+", "'+"},
      {"+1+1", "'+1+1"},
      {"-2+3", "'-2+3"},
      {"@x", "'@x"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"", ""},
      {"a=1", "a=1"},
      {"'=already", "'=already"},
      {" =x", " =x"},
  };
  for (const Case& c : cases) EXPECT_EQ(csvCell(c.in), c.want) << c.in;
}

std::string row(std::initializer_list<std::string_view> cells, bool header = false) {
  std::string out;
  if (header) {
    csvHeaderRow(out, std::span(cells.begin(), cells.size()));
  } else {
    csvRow(out, std::span(cells.begin(), cells.size()));
  }
  return out;
}

TEST(CsvRow, QuotesOnlyWhereACellNeedsIt) {
  struct Case {
    std::string_view cell, written;
  };
  // Quoting is decided with the guard in mind: a leading tab would need quotes, but behind the
  // guard it is no longer first, so "'\tx" goes without. "=1,2" still needs them for its comma.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" leading blank", "\" leading blank\""},
      {"\xC2\xA0no-break space first", "\"\xC2\xA0no-break space first\""},
      {"trailing blank ", "trailing blank "},
      {"\\.", "\"\\.\""},
      {"\\.x", "\\.x"},
      // The guard's quote comes first, inside the quotes when there are any.
      {"=1,2", "\"'=1,2\""},
      {"\tx", "'\tx"},
      {"-x \"y\"", "\"'-x \"\"y\"\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(row({c.cell}), std::string(c.written) + "\n") << c.cell;
  }
}

TEST(CsvRow, SeparatesCellsByCommasAndLeavesHeadersUnguarded) {
  EXPECT_EQ(row({"a", "", "=b", "c d"}), "a,,'=b,c d\n");
  // The same cells as above, so the only difference is the missing guard before "=b".
  EXPECT_EQ(row({"a", "", "=b", "c d"}, /*header=*/true), "a,,=b,c d\n");
  EXPECT_EQ(row({"", ""}), ",\n");
}

}  // namespace
}  // namespace pemberlox
