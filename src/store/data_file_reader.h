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

// Told of the document's lead list while a file is read in pieces, so that
// work on the leads read so far (indexing them) can run on another thread
// while the rest is read. Both calls come from the reading thread.
class LeadListWatcher {
 public:
  virtual ~LeadListWatcher() = default;
  // The first `count` leads of the list, from `leads` on, are whole; they
  // stay where they are until stopWatching().
  virtual void leadsRead(const Lead* leads, size_t count) = 0;
  // No more news: the list is about to grow, which moves every lead, or the
  // reading has ended, whatever its outcome. The watcher stops looking at
  // the leads before it returns.
  virtual void stopWatching() = 0;
};

// The room made for the lead list at once: a lead the program writes takes
// about this many bytes of the file or more. A list that grows by doubling
// instead moves every lead several times and touches twice the memory; room
// never used is never touched, so it costs address space only.
constexpr size_t kFileBytesPerLead = 1024;

// Fills `out` (a fresh document) from `bytes`; false when the file is not of
// the plain kind, and `out` is then left in an unspecified state.
bool streamDataFile(std::string_view bytes, DataFile& out);

// The same for the file read in pieces (`next` as parseJSONEventsInPieces
// takes it; `fileBytes`, the file's size, only sizes the lead list). Also
// false for a file that a whole read would have had to repair (invalid UTF-8,
// an escaped lone surrogate): the caller then reads it whole.
// `watcher`, when given, follows the lead list; when the result is false,
// what it was told is of no use.
bool streamDataFileInPieces(const std::function<std::optional<std::string_view>()>& next,
                            size_t fileBytes, DataFile& out, LeadListWatcher* watcher = nullptr);

}  // namespace pemberlox
