// LeadPatch: the change the user makes to one lead from the interface (the
// body of PATCH /api/leads/{id}). Every field is optional: a key that is
// missing or null in the body leaves the lead's field as it is. Plain value.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "base/json_reader.h"

namespace pemberlox {

struct LeadPatch {
  std::optional<std::string> status;        // must be one of leadStatuses
  std::optional<std::string> notes;         // stored as sent
  std::optional<std::string> contactName;   // stored trimmed
  std::optional<std::string> contactTitle;  // stored trimmed
};

// Reads a patch from a JSON object; unknown keys are ignored and a value of
// the wrong type (a number for "status") is an error naming the field.
Status decodeJSON(const JsonValue& v, LeadPatch& out);

}  // namespace pemberlox
