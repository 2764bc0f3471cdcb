// The store's indexes: which stored lead holds each duplicate key, which keys
// deleted leads left blocked, where each lead id stands in the list, and the
// order latest first. Kept in step with the document by reindexLocked at
// open and by the lead operations that add and remove leads (addLocked and
// Remove, in lead_ops.cpp).
#include <utility>

#include "store/dedupe.h"
#include "store/store.h"

namespace pemberlox {

namespace {

// Most leads from Google Maps have six duplicate keys (place id, cid, phone,
// web site, name and place, name and city); room for that many up front
// spares the table growing while a large list is indexed.
constexpr size_t kKeysPerLeadMostly = 6;
// The length of the ids the program makes.
constexpr size_t kIdBytes = 16;

}  // namespace

void Store::reindexLocked() {
  keys_.clear();
  positions_.clear();
  finishIndexLocked(0);
}

void Store::reserveIndexLocked(size_t leads) {
  keys_.reserve(leads * kKeysPerLeadMostly);
  positions_.reserve(leads, kIdBytes);
}

void Store::indexLeadLocked(const Lead& lead, size_t position) {
  keys_.insert_all(DedupeKeys(lead), lead.id);
  positions_.try_emplace(lead.id, position);  // an id met twice names its first lead
}

void Store::finishIndexLocked(size_t from) {
  latestFirst_.reset();
  blocked_.clear();
  if (data_.blocked) blocked_.insert(data_.blocked->begin(), data_.blocked->end());
  if (!data_.leads) return;
  const std::vector<Lead>& leads = *data_.leads;
  reserveIndexLocked(leads.size());
  for (size_t i = from; i < leads.size(); ++i) indexLeadLocked(leads[i], i);
}

bool Store::isKnownLocked(const Lead& lead) const {
  for (const std::string& k : DedupeKeys(lead)) {
    if (keys_.contains(k) || blocked_.contains(k)) return true;
  }
  return false;
}

Lead* Store::findLocked(std::string_view id) {
  if (!data_.leads) return nullptr;
  const size_t* at = positions_.find(id);
  return at == nullptr ? nullptr : &(*data_.leads)[*at];
}

}  // namespace pemberlox
