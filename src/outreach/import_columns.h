// Finding the useful columns of an imported file by their headers: each
// header, trimmed and lower-cased, is given the kind of the first rule it
// meets, and of several columns of one kind the leftmost is used. The lead
// export's own headers are among those recognised. Pure functions; thread-safe.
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
  kIgnored,  // no rule met
};
inline constexpr size_t kColumnKinds = static_cast<size_t>(ColumnKind::kIgnored);

// The kind of a column with this header.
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

 private:
  std::array<size_t, kColumnKinds> at_;
};

}  // namespace pemberlox
