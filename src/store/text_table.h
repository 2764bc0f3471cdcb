// TextTable<Value>: a map from texts to small values as one flat table, for
// the store's indexes of a large lead list, rebuilt at every start.
// std::unordered_map gives each entry a node and each text an allocation of
// its own; on half a million keys building it cost more than reading the data
// file, and the allocations of an index built on a second thread fought the
// reading thread for the one heap. Here the entries sit in one array, their
// texts one after another in one buffer, and a probe table of 8-byte slots
// (open addressing, linear probing, at most half full) points into the
// entries, so a lookup touches one slot and one entry. The room of a text
// taken out is only given back by clear(). The texts may take up to 4 GiB
// in all, far beyond any lead list that fits in memory. Not thread-safe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pemberlox {

// Where a text lies in a buffer of texts: 8 bytes where a view takes 16.
struct TextSpan {
  uint32_t at = 0;
  uint32_t size = 0;
};

// Appends `s` to `buffer` (at most 4 GiB in all) and says where it lies.
inline TextSpan keepText(std::string& buffer, std::string_view s) {
  if (s.size() > UINT32_MAX - buffer.size())
    throw std::length_error("TextTable: over 4 GiB of text");
  const TextSpan t{static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(s.size())};
  buffer.append(s);
  return t;
}

inline std::string_view textAt(const std::string& buffer, TextSpan t) {
  return std::string_view(buffer.data() + t.at, t.size);
}

template <typename Value>
class TextTable {
 public:
  // Makes room for `n` entries in all, with about `textBytes` of text each,
  // without growing again.
  void reserve(size_t n, size_t textBytes) {
    entries_.reserve(n);
    if (n * textBytes > texts_.capacity()) texts_.reserve(n * textBytes);
    if (n * 2 > slots_.size()) rebuild(n);
  }
  void clear() {
    entries_.clear();
    slots_.assign(slots_.size(), 0);
    texts_.clear();
  }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  // Asks for the slot where a key of this hash is looked for, ahead of use.
  void prefetch(size_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(hash)]);
  }
  // Makes room for `more` entries beyond those held, so that that many
  // try_emplace_hashed calls (and the prefetches before them) find the
  // slots where they are now.
  void roomFor(size_t more) {
    if ((entries_.size() + more) * 2 > slots_.size()) {
      rebuild(std::max((entries_.size() + more) * 2, kFirstSlots));
    }
  }

  // The value held for `key`, or nullptr; valid until the table changes.
  Value* find(std::string_view key) {
    const size_t s = slotOf(key, hashOf(key));
    return s == kNone ? nullptr : &entries_[entryOf(slots_[s])].value;
  }
  const Value* find(std::string_view key) const { return const_cast<TextTable*>(this)->find(key); }

  // Enters `key` with `value` unless it is there; the value held and
  // whether it was entered.
  std::pair<Value*, bool> try_emplace(std::string_view key, const Value& value) {
    roomFor(1);
    return try_emplace_hashed(key, hashOf(key), value);
  }
  // The same with `hash`, hashOf(key), known, after roomFor.
  std::pair<Value*, bool> try_emplace_hashed(std::string_view key, size_t hash,
                                             const Value& value) {
    size_t s = home(hash);
    for (; slots_[s] != 0; s = next(s)) {
      Entry& e = entries_[entryOf(slots_[s])];
      if (sameHash(slots_[s], hash) && text(e.key) == key) return {&e.value, false};
    }
    const Text k = keepText(texts_, key);
    slots_[s] = slotFor(hash, entries_.size());
    entries_.push_back({k, value});
    return {&entries_.back().value, true};
  }

  // Takes `key` out; a key not there is fine.
  void erase(std::string_view key) {
    size_t hole = slotOf(key, hashOf(key));
    if (hole == kNone) return;
    const size_t gone = entryOf(slots_[hole]);

    // Linear probing without markers for removed keys: each slot after the
    // hole, up to the next empty one, moves back into the hole when its home
    // is not between the hole and itself (its probe would otherwise pass an
    // empty slot).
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

 private:
  using Text = TextSpan;
  struct Entry {
    Text key;
    Value value;
  };
  static constexpr size_t kNone = SIZE_MAX;
  static constexpr size_t kFirstSlots = 16;

  // A slot is empty (0) or holds the entry's number plus one in its low 32
  // bits and the low bits of the key's hash in its high 32, which rule out
  // almost every other key without looking at the entry (the slot's place
  // comes from the hash's high bits).
  static uint64_t slotFor(size_t hash, size_t entry) {
    return (static_cast<uint64_t>(hash & 0xffffffffu) << 32) | (entry + 1);
  }
  static size_t entryOf(uint64_t slot) { return static_cast<size_t>(slot & 0xffffffffu) - 1; }
  static bool sameHash(uint64_t slot, size_t hash) { return (slot >> 32) == (hash & 0xffffffffu); }

  std::string_view text(Text t) const { return textAt(texts_, t); }
  // The hash scaled to the table's size, which need not be a power of two.
  size_t home(size_t hash) const {
    return static_cast<size_t>((static_cast<unsigned __int128>(hash) * slots_.size()) >> 64);
  }
  size_t next(size_t slot) const { return slot + 1 == slots_.size() ? 0 : slot + 1; }

  // The slot that points at the entry for `key`, or kNone.
  size_t slotOf(std::string_view key, size_t hash) const {
    if (slots_.empty()) return kNone;
    for (size_t s = home(hash); slots_[s] != 0; s = next(s)) {
      if (sameHash(slots_[s], hash) && text(entries_[entryOf(slots_[s])].key) == key) return s;
    }
    return kNone;
  }

  // Builds the probe table afresh with room for `capacity` keys.
  void rebuild(size_t capacity) {
    // At most half the slots in use keeps the probe runs short.
    slots_.assign(std::max(kFirstSlots, capacity * 2), 0);
    for (size_t e = 0; e < entries_.size(); ++e) {
      const size_t hash = hashOf(text(entries_[e].key));
      size_t s = home(hash);
      while (slots_[s] != 0) s = next(s);
      slots_[s] = slotFor(hash, e);
    }
  }

  std::vector<Entry> entries_;
  std::vector<uint64_t> slots_;  // twice the entries or more, or empty
  std::string texts_;
};

}  // namespace pemberlox
