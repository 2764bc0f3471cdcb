// Finding the useful columns of an imported file by their headers: each
// header, trimmed, lower-cased and with "_" read as a blank, is given the kind
// of the first rule it meets. Of several columns of one kind the leftmost is
// used, except where the file as a whole tells a better one (an exact "Email"
// over "Email Status", a company over a person's full name). The lead export's
// own headers are among those recognised. Pure functions; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pemberlox {

// Column kinds, in the order their rules are tried.
enum class ColumnKind {
  kContactConfidence,
  kOtherEmails,
  kContactName,
  kContactTitle,
  kBusinessName,
  kPhone,
  kEmail,
  kWebsite,
  kAddress,
  kCategory,
  kStatus,
  kNotes,
  kFirstName,  // a person's first (given) name
  kLastName,   // a person's last (family) name
  kIgnored,    // no rule met
};
inline constexpr size_t kColumnKinds = static_cast<size_t>(ColumnKind::kIgnored);

// The kind of a column with this header, on its own.
ColumnKind columnKind(std::string_view header);

// Where each kind's column is in a row.
class ImportColumns {
 public:
  static constexpr size_t kAbsent = static_cast<size_t>(-1);

  // Reads the header row.
  explicit ImportColumns(std::span<const std::string> header);

  // The index of the kind's column, or kAbsent.
  size_t at(ColumnKind kind) const { return at_[static_cast<size_t>(kind)]; }
  bool has(ColumnKind kind) const { return at(kind) != kAbsent; }

  // A "Name" column set aside for a business-name column because the file
  // names its people in first- and last-name columns: it is then a person's
  // full name, which still names the lead of a row whose business cell is
  // empty (a contact without a company). kAbsent when there is none.
  size_t nameFallback() const { return nameFallback_; }

 private:
  std::array<size_t, kColumnKinds> at_;
  size_t nameFallback_ = kAbsent;
};

}  // namespace pemberlox
