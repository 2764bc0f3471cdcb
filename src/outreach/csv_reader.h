// CsvReader: reads the CSV files people bring from spreadsheets and other
// tools, leniently and row by row. Fields are separated by commas (or the
// separator given: spreadsheets in many countries write semicolons); rows end
// with a line feed or a carriage return and line feed, and may have any
// number of fields; empty lines are skipped. A field that begins with a
// double quote is quoted: it may span lines (a carriage return and line feed
// in it reads as a line feed), "" in it is one double quote, and it ends at
// a quote followed by a comma, a line end or the end of the text; any other
// quote in it is text, and one left open runs to the end of the text. In an
// unquoted field a double quote is text, and so is a lone carriage return.
// No text is an error. The reader borrows the text, which must outlive it;
// one reader per thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

class CsvReader {
 public:
  static constexpr char kComma = ',';

  // `separator` is neither a quote nor a line-end character.
  explicit CsvReader(std::string_view text, char separator = kComma)
      : text_(text), separator_(separator) {}

  // Reads the next row into `row` (whose strings are reused); false, and
  // `row` untouched, when no row is left.
  bool next(std::vector<std::string>& row);

 private:
  // Field readers: each appends the field's text to `field`, moves past the
  // field and its separator, and tells whether the row ended with it.
  bool readQuoted(std::string& field);
  bool readUnquoted(std::string& field);
  // At pos_, the length of a line end ("\n" or "\r\n"), or 0.
  size_t lineEndAt(size_t pos) const;

  std::string_view text_;
  char separator_;
  size_t pos_ = 0;
};

// The separator of a file's fields, told by its first row: a comma, unless
// that row holds no comma outside quotes but a semicolon (as spreadsheets
// write where the comma is the decimal mark), or else a tab.
char csvSeparator(std::string_view text);

}  // namespace pemberlox
