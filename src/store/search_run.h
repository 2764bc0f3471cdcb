// The records a search job exchanges with the store at each step of a run:
// which search it is, what the run starts from, what one page of results did,
// and how the run ended. Plain values, copied between the job's thread and
// the store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "store/records.h"

namespace pemberlox {

// One distinct search: its record's key (QueryKey) and the text and source
// its record is made with on the first run.
struct SearchRef {
  std::string key;
  std::string query;
  std::string source;
};

// Where a run starts, after the search's pending leads were taken first.
struct RunStart {
  std::vector<Lead> taken;  // pending leads added to the store, as kept there
  std::string nextParams;   // where the source continues
  bool exhausted = false;   // the source has nothing further
  std::string serpApiKey;   // the key the run asks Google Maps with
};

// One page of a source's results, as the run hands it to the store.
struct PageResults {
  std::vector<Lead> leads;
  std::string nextParams;  // empty: the source has no further page
  int64_t cost = 0;        // SerpApi searches the page cost
};

// What filing one page did.
struct FiledPage {
  std::vector<Lead> added;  // results taken into the store, in page order
  int64_t skipped = 0;      // results already known, deleted or pending
  std::string nextParams;
  bool exhausted = false;
  Status saved;  // the save after the page; a failure leaves it in memory
};

// How a finished run left its search.
struct RunEnd {
  bool moreAvailable = false;  // not exhausted, or leads still pending
  Status saved;
};

}  // namespace pemberlox
