/*
 * Each key is stored with a span that points at its lead's id text in ids_, and a lookup turns the
 * span back into text. Both ways of entering keys go through keepId first, so consecutive keys of
 * one lead share one copy. Replacing or erasing a key leaves the old id text in ids_ until clear
 * empties it.
 */
#include "store/key_table.h"

#include <algorithm>
#include <stdexcept>

namespace pemberlox {

namespace {

// Room made up front for the text of a key, and for the id of a lead's keys.
constexpr size_t kKeyTextBytes = 28;
constexpr size_t kIdBytesPerKey = 4;

}  // namespace

void KeyTable::reserve(size_t n) {
  table_.reserve(n, kKeyTextBytes);
  if (n * kIdBytesPerKey > ids_.capacity()) ids_.reserve(n * kIdBytesPerKey);
}

void KeyTable::clear() {
  table_.clear();
  ids_.clear();
  // lastId_ still points into the text just dropped, so keepId must not compare against it.
  hasLastId_ = false;
}

KeyTable::IdText KeyTable::keepId(std::string_view id) {
  if (!hasLastId_ || textAt(ids_, lastId_) != id) {
    lastId_ = keepText(ids_, id);
    hasLastId_ = true;
  }
  return lastId_;
}

void KeyTable::insert_or_assign(std::string_view key, std::string_view id) {
  const IdText kept = keepId(id);
  auto [value, added] = table_.try_emplace(key, kept);
  if (!added) *value = kept;
}

void KeyTable::insert_all(std::span<const std::string> keys, std::string_view id) {
  constexpr size_t kAtOnce = 8;
  const IdText kept = keepId(id);
  // Room is made before any slot is prefetched, since a table growing in between would move the
  // slots. Eleven keys then go in as a group of 8 and one of 3.
  table_.roomFor(keys.size());
  for (size_t from = 0; from < keys.size(); from += kAtOnce) {
    const size_t n = std::min(kAtOnce, keys.size() - from);
    size_t hashes[kAtOnce];
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = TextTable<IdText>::hashOf(keys[from + i]);
      table_.prefetch(hashes[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      auto [value, added] = table_.try_emplace_hashed(keys[from + i], hashes[i], kept);
      // A key already present keeps its old value in try_emplace_hashed, so the new id is written
      // over it here.
      if (!added) *value = kept;
    }
  }
}

std::string_view KeyTable::at(std::string_view key) const {
  const IdText* id = table_.find(key);
  if (id == nullptr) throw std::out_of_range("KeyTable::at: no such key");
  return textAt(ids_, *id);
}

}  // namespace pemberlox
