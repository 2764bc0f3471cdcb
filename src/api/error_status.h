// The HTTP status of an error answer, chosen by the error's kind. The one
// place where kinds become statuses, so every endpoint answers the same kind
// of failure the same way.
#pragma once

#include "base/error.h"

namespace pemberlox {

// kInvalid and kUser 400, kNotFound 404, kConflict 409, kUnreachable 503,
// kFile and kOther 500.
int statusOf(const Error& err);

}  // namespace pemberlox
