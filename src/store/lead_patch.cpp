/*
 * Fills the patch key by key through one reader chain; status is not checked against leadStatuses
 * here.
 */
#include "store/lead_patch.h"

namespace pemberlox {

Status decodeJSON(const JsonValue& v, LeadPatch& out) {
  return JsonFields(v, "LeadPatch")
      .optStr("status", out.status)
      .optStr("notes", out.notes)
      .optStr("contactName", out.contactName)
      .optStr("contactTitle", out.contactTitle)
      .status();
}

}  // namespace pemberlox
