// The rows of the two exported files: the lead file's 22 columns and the
// e-mail drafts file's 11, headers and cells. A row object keeps the cells it
// had to work out (city, rating, date...) and hands out views of them and of
// the lead, valid until its next call while the lead lives; one object per
// thread, reused from row to row so that a large export allocates little.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "store/records.h"

namespace pemberlox {

inline constexpr size_t kLeadColumns = 22;
inline constexpr size_t kDraftColumns = 11;

// Header rows, in column order. The contact, e-mail and other e-mails headers
// are ones the import recognises, so that an exported file can come back in.
extern const std::array<std::string_view, kLeadColumns> leadHeaders;
extern const std::array<std::string_view, kDraftColumns> draftHeaders;

// "High", "Low" or "" for the lead's normalised contact confidence.
std::string_view confidenceLabel(const Lead& lead);

class LeadRow {
 public:
  // The 22 cells of `lead`, unguarded.
  std::span<const std::string_view, kLeadColumns> cells(const Lead& lead);

 private:
  std::array<std::string_view, kLeadColumns> cells_;
  std::string city_, rating_, reviews_, otherEmails_, found_;
};

class DraftRow {
 public:
  // The 11 cells of the draft for `lead`, from the template's `subject` and
  // `body`, unguarded.
  std::span<const std::string_view, kDraftColumns> cells(const Lead& lead, std::string_view subject,
                                                         std::string_view body);

 private:
  std::array<std::string_view, kDraftColumns> cells_;
  std::string subject_, message_, city_;
};

}  // namespace pemberlox
