// serpError: every SerpApi failure as one short sentence for the user, chosen
// from SerpApi's own message and the HTTP status. Pure function; thread-safe.
#pragma once

#include <string_view>

#include "base/error.h"

namespace pemberlox {

// Always a user error. `message` may be empty; it is matched in lower case
// and, when shown, shown as received.
Error serpError(std::string_view message, int status);

}  // namespace pemberlox
