// StoreTesting: the tests' and benchmarks' narrow way into a Store's
// internals, to set up a document or look at the indexes without a public
// operation for it. It holds the store lock for its whole life, so a test
// may use it while a job runs; no public member of the store may be called
// on the same thread while one is alive. For tests and benchmarks only.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "store/store.h"

namespace pemberlox {

// The analysis cannot follow a lock held by a member across calls: the
// accessors say that they rely on lock_, as the comment above does.
class StoreTesting {
 public:
  explicit StoreTesting(Store& store) : store_(store), lock_(store.mu_) {}

  // The document, which the caller may change: the order latest first is
  // worked out afresh at its next use.
  DataFile& data() NO_THREAD_SAFETY_ANALYSIS {
    store_.latestFirst_.reset();
    return store_.data_;
  }
  // Adds the lead as a search or an import would (false when it is known);
  // the caller saves when it wants the file written.
  bool add(Lead& lead) NO_THREAD_SAFETY_ANALYSIS { return store_.addLocked(lead); }
  bool isKnown(const Lead& lead) const NO_THREAD_SAFETY_ANALYSIS {
    return store_.isKnownLocked(lead);
  }
  Status save() NO_THREAD_SAFETY_ANALYSIS { return store_.saveLocked(); }
  // Rebuilds the indexes after a test changed the document behind them.
  void reindex() NO_THREAD_SAFETY_ANALYSIS { store_.reindexLocked(); }
  const KeyTable& keys() const NO_THREAD_SAFETY_ANALYSIS { return store_.keys_; }
  const std::unordered_set<std::string>& blocked() const NO_THREAD_SAFETY_ANALYSIS {
    return store_.blocked_;
  }

 private:
  Store& store_;
  MutexLock lock_;
};

}  // namespace pemberlox
