// Reads the data file straight into the records as the parser goes through
// the text, with no document in between: a 135 MiB file otherwise needs its
// whole tree in memory next to the records it becomes, and the time to build
// it. This reader only takes the plain case, a file the program wrote: it
// stops on anything the document decoder might read differently or refuse
// (a value of the wrong type, a bad time stamp, a known key given twice, a
// parse error), and readDataFile then reads the file with the document
// decoder, whose result and error texts are the reference.
#pragma once

#include <string_view>

#include "store/records.h"

namespace pemberlox {

// Fills `out` (a fresh document) from `bytes`; false when the file is not of
// the plain kind, and `out` is then left in an unspecified state.
bool streamDataFile(std::string_view bytes, DataFile& out);

}  // namespace pemberlox
