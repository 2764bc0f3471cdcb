#include "store/key_table.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>
#include <utility>

namespace pemberlox {

namespace {

constexpr size_t kFirstSlots = 16;
// Room made up front for the text of a key and its share of an id.
constexpr size_t kTextBytesPerKey = 32;

}  // namespace

size_t KeyTable::hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

void KeyTable::reserve(size_t n) {
  entries_.reserve(n);
  texts_.reserve(n * kTextBytesPerKey);
  if (n * 2 > slots_.size()) rebuild(n);
}

void KeyTable::clear() {
  entries_.clear();
  slots_.assign(slots_.size(), 0);
  texts_.clear();
  hasLastId_ = false;
}

KeyTable::Text KeyTable::keep(std::string_view s) {
  const Text t{texts_.size(), s.size()};
  texts_.append(s);
  return t;
}

KeyTable::Text KeyTable::keepId(std::string_view id) {
  if (!hasLastId_ || text(lastId_) != id) {
    lastId_ = keep(id);
    hasLastId_ = true;
  }
  return lastId_;
}

void KeyTable::rebuild(size_t capacity) {
  // At most half the slots in use keeps the probe runs short.
  slots_.assign(std::bit_ceil(std::max(kFirstSlots, capacity * 2)), 0);
  for (size_t e = 0; e < entries_.size(); ++e) {
    const size_t hash = hashOf(text(entries_[e].key));
    size_t s = home(hash);
    while (slots_[s] != 0) s = next(s);
    slots_[s] = slotFor(hash, e);
  }
}

size_t KeyTable::find(std::string_view key) const {
  if (slots_.empty()) return kNone;
  const size_t hash = hashOf(key);
  for (size_t s = home(hash); slots_[s] != 0; s = next(s)) {
    if (sameHash(slots_[s], hash) && text(entries_[entryOf(slots_[s])].key) == key) return s;
  }
  return kNone;
}

void KeyTable::roomFor(size_t more) {
  if ((entries_.size() + more) * 2 > slots_.size()) {
    rebuild(std::max((entries_.size() + more) * 2, kFirstSlots));
  }
}

void KeyTable::insert_or_assign(std::string_view key, std::string_view id) {
  roomFor(1);
  insertHashed(key, hashOf(key), id);
}

void KeyTable::insert_all(std::span<const std::string> keys, std::string_view id) {
  constexpr size_t kAtOnce = 8;
  roomFor(keys.size());
  for (size_t from = 0; from < keys.size(); from += kAtOnce) {
    const size_t n = std::min(kAtOnce, keys.size() - from);
    size_t hashes[kAtOnce];
    for (size_t i = 0; i < n; ++i) {
      hashes[i] = hashOf(keys[from + i]);
      __builtin_prefetch(&slots_[home(hashes[i])]);
    }
    for (size_t i = 0; i < n; ++i) insertHashed(keys[from + i], hashes[i], id);
  }
}

void KeyTable::insertHashed(std::string_view key, size_t hash, std::string_view id) {
  size_t s = home(hash);
  for (; slots_[s] != 0; s = next(s)) {
    Entry& e = entries_[entryOf(slots_[s])];
    if (sameHash(slots_[s], hash) && text(e.key) == key) {
      e.id = keepId(id);
      return;
    }
  }
  slots_[s] = slotFor(hash, entries_.size());
  const Text k = keep(key);
  entries_.push_back({k, keepId(id)});
}

std::string_view KeyTable::at(std::string_view key) const {
  const size_t s = find(key);
  if (s == kNone) throw std::out_of_range("KeyTable::at: no such key");
  return text(entries_[entryOf(slots_[s])].id);
}

void KeyTable::erase(std::string_view key) {
  size_t hole = find(key);
  if (hole == kNone) return;
  const size_t gone = entryOf(slots_[hole]);

  // Linear probing without markers for removed keys: each slot after the hole,
  // up to the next empty one, moves back into the hole when its home is not
  // between the hole and itself (its probe would otherwise pass an empty slot).
  for (size_t s = next(hole); slots_[s] != 0; s = next(s)) {
    const size_t h = home(hashOf(text(entries_[entryOf(slots_[s])].key)));
    const bool reachable = hole < s ? (h > hole && h <= s) : (h > hole || h <= s);
    if (reachable) continue;
    slots_[hole] = slots_[s];
    hole = s;
  }
  slots_[hole] = 0;

  // The last entry moves into the freed place, and its slot follows it.
  const size_t last = entries_.size() - 1;
  if (gone != last) {
    const size_t hash = hashOf(text(entries_[last].key));
    size_t s = home(hash);
    while (entryOf(slots_[s]) != last) s = next(s);
    slots_[s] = slotFor(hash, gone);
    entries_[gone] = entries_[last];
  }
  entries_.pop_back();
}

}  // namespace pemberlox
