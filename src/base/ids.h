// Random identifiers and secrets from the operating system's cryptographic
// random source, and the constant-time comparison used for the access token.
// All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace pemberlox {

// 8 random bytes as 16 lower-case hexadecimal digits; names leads, jobs, templates.
std::string newID();
// 16 random bytes as 32 lower-case hexadecimal digits; the per-run access token.
std::string newToken();
// Equal texts, in time that does not depend on where they differ. Texts of
// different lengths are unequal.
bool constantTimeEqual(std::string_view a, std::string_view b);

}  // namespace pemberlox
