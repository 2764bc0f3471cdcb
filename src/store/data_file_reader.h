// Reads the data file straight into the records as the parser goes through
// the text, with no document in between: a 135 MiB file otherwise needs its
// whole tree in memory next to the records it becomes, and the time to build
// it. This reader only takes the plain case, a file the program wrote: it
// stops on anything the document decoder might read differently or refuse
// (a value of the wrong type, a bad time stamp, a known key given twice, a
// parse error), and readDataFile then reads the file with the document
// decoder, whose result and error texts are the reference.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "store/records.h"

namespace pemberlox {

// Fills `out` (a fresh document) from `bytes`; false when the file is not of
// the plain kind, and `out` is then left in an unspecified state.
bool streamDataFile(std::string_view bytes, DataFile& out);

// The same for the file read in pieces (`next` as parseJSONEventsInPieces
// takes it; `fileBytes`, the file's size, only sizes the lead list). Also
// false for a file that a whole read would have had to repair (invalid UTF-8,
// an escaped lone surrogate): the caller then reads it whole.
bool streamDataFileInPieces(const std::function<std::optional<std::string_view>()>& next,
                            size_t fileBytes, DataFile& out);

}  // namespace pemberlox
