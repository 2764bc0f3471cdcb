// serpError: every SerpApi failure as one short sentence for the user, chosen
// from SerpApi's own message and the HTTP status. SerpApi's message can echo
// the request, key and all, so the key never passes through in clear. Pure
// functions; thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace pemberlox {

// Always a user error. `message` may be empty; it is matched in lower case
// and, when shown, shown as received except that `key` (the key the request
// was sent with) is blanked out of it.
Error serpError(std::string_view message, int status, std::string_view key);

// `text` with every copy of `key` (as saved, trimmed, or query-encoded)
// replaced by "…" and the key's last 4 characters; a key of fewer than 8
// characters shows at most half of itself.
std::string blankKey(std::string_view text, std::string_view key);

}  // namespace pemberlox
