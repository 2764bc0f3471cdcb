// The store's duplicate index: which stored lead holds each duplicate key, and
// which keys deleted leads left blocked. Kept in step with the document by
// reindexLocked at open, addLocked and Remove.
#include <utility>

#include "base/ids.h"
#include "store/confidence.h"
#include "store/dedupe.h"
#include "store/lead_status.h"
#include "store/store.h"

namespace pemberlox {

void Store::reindexLocked() {
  keys.clear();
  blocked.clear();
  if (data_.blocked) blocked.insert(data_.blocked->begin(), data_.blocked->end());
  if (!data_.leads) return;
  keys.reserve(data_.leads->size() * 4);
  for (const Lead& l : *data_.leads) {
    for (std::string& k : DedupeKeys(l)) keys.insert_or_assign(std::move(k), l.id);
  }
}

bool Store::isKnownLocked(const Lead& lead) const {
  for (const std::string& k : DedupeKeys(lead)) {
    if (keys.contains(k) || blocked.contains(k)) return true;
  }
  return false;
}

bool Store::addLocked(Lead& lead) {
  std::vector<std::string> leadKeys = DedupeKeys(lead);
  for (const std::string& k : leadKeys) {
    if (keys.contains(k) || blocked.contains(k)) return false;
  }
  if (lead.id.empty()) lead.id = newID();
  if (lead.status.empty()) lead.status = kStatusNew;
  const Timestamp now = Timestamp::now();
  if (lead.foundAt.isZero()) lead.foundAt = now;
  lead.updatedAt = now;
  // `emails` and `socials` cannot be missing here: they are a list and a map
  // that are written as [] and {} when empty.
  lead.contactConfidence = normConfidence(lead);
  if (!data_.leads) data_.leads.emplace();
  data_.leads->push_back(lead);
  for (std::string& k : leadKeys) keys.insert_or_assign(std::move(k), lead.id);
  return true;
}

}  // namespace pemberlox
