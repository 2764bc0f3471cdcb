#include "outreach/csv_reader.h"

namespace pemberlox {
namespace {

constexpr char kQuote = '"';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
// Tried after the comma, in this order.
constexpr char kOtherSeparators[] = {';', '\t'};

// Whether the first row of `text`, read with `separator`, has more than one field.
bool splitsFirstRow(std::string_view text, char separator) {
  CsvReader reader(text, separator);
  std::vector<std::string> row;
  return reader.next(row) && row.size() > 1;
}

}  // namespace

size_t CsvReader::lineEndAt(size_t pos) const {
  if (pos >= text_.size()) return 0;
  if (text_[pos] == kLF) return 1;
  if (text_[pos] == kCR && pos + 1 < text_.size() && text_[pos + 1] == kLF) return 2;
  return 0;
}

bool CsvReader::next(std::vector<std::string>& row) {
  while (const size_t n = lineEndAt(pos_)) pos_ += n;
  if (pos_ >= text_.size()) return false;

  size_t count = 0;
  for (bool rowEnded = false; !rowEnded;) {
    // Grows the row only past its old length, so earlier strings are cleared and reused; the
    // resize below drops any surplus.
    if (count == row.size()) row.emplace_back();
    std::string& field = row[count++];
    field.clear();
    rowEnded =
        pos_ < text_.size() && text_[pos_] == kQuote ? readQuoted(field) : readUnquoted(field);
  }
  row.resize(count);
  return true;
}

bool CsvReader::readUnquoted(std::string& field) {
  const size_t start = pos_;
  for (size_t i = pos_; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c != separator_ && c != kLF && c != kCR) continue;
    const bool separator = c == separator_;
    const size_t end = separator ? 0 : lineEndAt(i);
    if (!separator && end == 0) continue;  // a lone carriage return is text
    field.append(text_.substr(start, i - start));
    pos_ = i + (separator ? 1 : end);
    return !separator;
  }
  field.append(text_.substr(start));
  pos_ = text_.size();
  return true;
}

bool CsvReader::readQuoted(std::string& field) {
  size_t i = pos_ + 1;  // past the opening quote
  size_t start = i;
  while (i < text_.size()) {
    const char c = text_[i];
    if (c == kCR && lineEndAt(i) == 2) {
      field.append(text_.substr(start, i - start));
      field += kLF;
      i += 2;
      start = i;
      continue;
    }
    if (c != kQuote) {
      ++i;
      continue;
    }
    field.append(text_.substr(start, i - start));
    ++i;                                           // past the quote
    if (i < text_.size() && text_[i] == kQuote) {  // "" is one quote
      field += kQuote;
      start = ++i;
      continue;
    }
    if (i >= text_.size()) {
      pos_ = i;
      return true;
    }
    if (text_[i] == separator_) {
      pos_ = i + 1;
      return false;
    }
    if (const size_t end = lineEndAt(i)) {
      pos_ = i + end;
      return true;
    }
    field += kQuote;  // a lone quote inside the field is text
    start = i;
  }
  // Left open: the field runs to the end of the text.
  field.append(text_.substr(start));
  pos_ = text_.size();
  return true;
}

char csvSeparator(std::string_view text) {
  if (splitsFirstRow(text, CsvReader::kComma)) return CsvReader::kComma;
  for (char separator : kOtherSeparators) {
    if (splitsFirstRow(text, separator)) return separator;
  }
  return CsvReader::kComma;
}

}  // namespace pemberlox
