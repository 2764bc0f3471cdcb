/*
 * Checks how CsvReader splits text into rows, how csvSeparator picks a separator, and that the
 * reader undoes what csvHeaderRow writes. The table tests name each input, and the name is printed
 * on a mismatch. readAll drains a reader into a list of rows for them; the other tests call next()
 * themselves.
 */
#include "outreach/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "outreach/csv_row.h"

namespace pemberlox {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows readAll(std::string_view text) {
  CsvReader reader(text);
  Rows rows;
  // One vector serves every call; push_back copies it, so a later next() cannot change rows
  // already collected.
  std::vector<std::string> row;
  while (reader.next(row)) rows.push_back(row);
  return rows;
}

TEST(CsvReader, ReadsLenientlyAsSpreadsheetsAndPeopleWriteIt) {
  struct Case {
    std::string_view name, text;
    Rows want;
  };
  const Case cases[] = {
      {"line feeds and CR LF", "a,b\r\nc,d\n", {{"a", "b"}, {"c", "d"}}},
      {"no line end at the end", "a,b\nc", {{"a", "b"}, {"c"}}},
      {"empty lines skipped", "\n\r\na\n\n\r\nb\n", {{"a"}, {"b"}}},
      {"a blank line is not empty", "a\n \nb", {{"a"}, {" "}, {"b"}}},
      {"rows of any length", "a,b,c\nd\ne,f,g,h", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
      {"comma at the end gives an empty field", "a,b,\n,", {{"a", "b", ""}, {"", ""}}},
      {"quoted comma", "a,\"b,c\",d", {{"a", "b,c", "d"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
      {"field across lines", "\"multi\nline\",x\ny", {{"multi\nline", "x"}, {"y"}}},
      {"CR LF inside quotes", "\"multi\r\nline\"\r\nz", {{"multi\nline"}, {"z"}}},
      {"empty lines inside quotes stay", "\"a\n\nb\"", {{"a\n\nb"}}},
      {"bare quote in an unquoted field", "ab\"c,d\"", {{"ab\"c", "d\""}}},
      {"lone quote inside a quoted field", "\"a\"b\",c\nd", {{"a\"b", "c"}, {"d"}}},
      {"quoted field left open", "x,\"open,still\nopen", {{"x", "open,still\nopen"}}},
      {"quote closed at the very end", "\"done\"", {{"done"}}},
      {"lone CR is text", "x\ry,z", {{"x\ry", "z"}}},
      {"empty quoted field", "\"\",a", {{"", "a"}}},
      {"quote only after the start is text", " \"a,b\"", {{" \"a", "b\""}}},
      {"nothing", "", {}},
      {"only line ends", "\n\r\n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(readAll(c.text), c.want) << c.name;
}

TEST(CsvReader, ReadsWithAnotherSeparator) {
  // With ';' given, the comma in d,e is plain text, and the quoted b;c stays one field. In the
  // second row the quote after x is followed by y, so it is kept as text and the field runs on to
  // the quote before the separator.
  CsvReader reader("a;\"b;c\";d,e\n\"x\"y\";\"z\"\n", ';');
  Rows rows;
  for (std::vector<std::string> row; reader.next(row);) rows.push_back(row);
  EXPECT_EQ(rows, (Rows{{"a", "b;c", "d,e"}, {"x\"y", "z"}}));
}

// Only separators outside quotes count: a comma wins over a semicolon, a semicolon over a tab, and
// a row with none of them gives a comma.
TEST(CsvReader, TheFirstRowTellsTheSeparator) {
  struct Case {
    std::string_view name, text;
    char want;
  };
  const Case cases[] = {
      {"commas", "a,b\nc;d\n", ','},
      {"commas and semicolons", "a,b;c\n", ','},
      {"semicolons", "a;b\nc,d\n", ';'},
      {"a comma only inside quotes", "\"a,b\";c\n", ';'},
      {"tabs", "a\tb\n", '\t'},
      {"semicolons and tabs", "a\tb;c\n", ';'},
      {"a semicolon only inside quotes", "\"a;b\"\nc;d\n", ','},
      {"one column", "Name\nAcme;1\n", ','},
      {"later rows do not count", "Name\nA;B\tC\n", ','},
      {"nothing", "", ','},
  };
  for (const Case& c : cases) EXPECT_EQ(csvSeparator(c.text), c.want) << c.name;
}

TEST(CsvReader, ReadsBackWhatTheWriterWrote) {
  // No row here is a single empty cell: that would be written as a bare line feed, which the
  // reader skips as an empty line.
  const Rows rows = {
      {"Business Name", "Notes", "Phone"},
      {"Joe's \"Best\" Plumbing, LLC", "call\nback\n", "+1 (512) 555-0147"},
      {"", " padded ", "\\."},
      {"a\rb", "\"", ",,,"},
  };
  std::string text;
  for (const auto& r : rows) {
    std::vector<std::string_view> cells(r.begin(), r.end());
    // The unguarded writer is used because the formula guard could put a quote in front of a cell,
    // which would then not compare equal.
    csvHeaderRow(text, cells);
  }
  EXPECT_EQ(readAll(text), rows);
}

TEST(CsvReader, ReusesTheRowItIsGiven) {
  CsvReader reader("a,b,c\nd\n");
  std::vector<std::string> row;
  ASSERT_TRUE(reader.next(row));
  ASSERT_TRUE(reader.next(row));
  // One field, not three: b and c from the longer row before are gone.
  EXPECT_EQ(row, std::vector<std::string>{"d"});
  // At the end next() gives false and leaves the last row in place.
  EXPECT_FALSE(reader.next(row));
  EXPECT_EQ(row, std::vector<std::string>{"d"});
}

}  // namespace
}  // namespace pemberlox
