// Pictures of a window for tests: kept as PNG files for a person to look at,
// and told apart from a blank window by counting colours. Apart from the
// rest of the tests because the X11 headers define macros (None, Success)
// that clash with theirs.
#pragma once

#include <cstddef>
#include <string>

namespace pemberlox::testing {

// Saves the content of X11 window `id` on `display` as a PNG at `path`;
// returns how many distinct colours it has (0 when it could not be read).
size_t saveWindowPicture(const std::string& display, unsigned long id, const std::string& path);

}  // namespace pemberlox::testing
