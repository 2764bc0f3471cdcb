// Sole practitioners: dentists, doctors, lawyers and other professionals whose
// practice goes by their own name ("William H. Haley, Attorney at Law",
// "Richard M. Dervin, DDS", "Bill Perry Law"), whose page title names them
// ("Bellingham Dentist - Dr. Chris Rosinski") or whose copyright line does
// ("© 2024 Jane Smith, CPA"). A name counts only with a professional mark
// beside it: "Ben Franklin Plumbing" names a brand, not its owner. The scans
// are personFinder's; these are their pure helpers. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pemberlox {

// A name and the title its professional mark gives ("DDS" -> "Dentist",
// "Attorney at Law" or "Law" -> "Attorney", "PLLC" -> "Owner").
struct Practitioner {
  std::string name;  // as written, still to pass the name checks
  std::string title;
};

// The practitioner that `businessName` is named after: two to four leading
// words that form a name, followed by a professional mark ("Bill Perry Law",
// "Richard M. Dervin, DDS (Dervin Dental)"). `name` is empty when none.
Practitioner practitionerInBusinessName(std::string_view businessName);

// The first name in `text` written with a professional mark after it
// ("Richard M. Dervin DDS", "Jane Smith, CPA") or "Dr." before it.
std::optional<Practitioner> markedPractitioner(std::string_view text);

// The title a copyright line gives, or none when `line` is no copyright line
// naming a marked practitioner ("© 2024 Jane Smith, CPA").
std::optional<Practitioner> copyrightPractitioner(std::string_view line);

}  // namespace pemberlox
