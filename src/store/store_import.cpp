// The import's one store operation: a whole list of leads tested and added
// under one hold of the lock, so that a search running at the same time sees
// the imported leads as known, and written with one save.
#include "base/white_space.h"
#include "store/store.h"

namespace pemberlox {
namespace {

// About how many duplicate keys a lead has (phone, web site, name and place,
// name and city).
constexpr size_t kKeysPerLead = 4;

}  // namespace

ImportResult Store::Import(std::vector<Lead> leads) {
  MutexLock lock(mu_);
  ImportResult r;
  // Room for the whole batch at once, rather than moving every stored lead
  // and rehashing every key several times as a large file goes in.
  // (A list still null stays so until a lead is really added.)
  if (data_.leads) data_.leads->reserve(data_.leads->size() + leads.size());
  keys_.reserve(keys_.size() + leads.size() * kKeysPerLead);
  for (Lead& lead : leads) {
    // Each added lead's keys are indexed at once, so a later row for the same
    // business is refused like a stored one.
    if (!trimSpace(lead.name).empty() && addLocked(lead)) {
      ++r.added;
    } else {
      ++r.skipped;
    }
  }
  r.saved = saveLocked();
  return r;
}

}  // namespace pemberlox
