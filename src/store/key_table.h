// KeyTable: the store's key index, duplicate key -> id of the lead that holds
// it, as one flat table. A heavy user's store holds over half a million keys,
// rebuilt at every start: std::unordered_map gives each its own node, and
// building it cost more than reading the whole data file. Here the entries sit
// in one array and a probe table of 8-byte slots (open addressing, linear
// probing, at most half full) points into it, so a lookup touches one slot and
// one entry. The texts of keys and ids sit one after another in one buffer,
// an id written once for all the keys of its lead, so entering a key costs no
// allocation of its own; the room of a text taken out or replaced is only
// given back when the table is cleared. Not thread-safe: the store lock
// guards it like the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pemberlox {

class KeyTable {
 public:
  // Makes room for `n` keys in all without growing again.
  void reserve(size_t n);
  void clear();
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Enters `key` with `id`; a key already there takes the new id.
  void insert_or_assign(std::string_view key, std::string_view id);
  // Enters each of `keys` in turn with `id`, as insert_or_assign does; the
  // slots of all of them are asked for from memory at once, which is most of
  // the time of entering a lead's keys into a large table.
  void insert_all(std::span<const std::string> keys, std::string_view id);
  bool contains(std::string_view key) const { return find(key) != kNone; }
  // The id held for `key`, valid until the table next changes; throws
  // std::out_of_range when there is none.
  std::string_view at(std::string_view key) const;
  // Takes `key` out; a key not there is fine.
  void erase(std::string_view key);

 private:
  // Where a text lies in texts_.
  struct Text {
    size_t at = 0;
    size_t size = 0;
  };
  struct Entry {
    Text key;
    Text id;
  };
  static constexpr size_t kNone = SIZE_MAX;

  // A slot is empty (0) or holds the entry's number plus one in its low 32
  // bits and the top bits of the key's hash in its high 32, which rule out
  // almost every other key without looking at the entry.
  static uint64_t slotFor(size_t hash, size_t entry) {
    return (static_cast<uint64_t>(hash >> 32) << 32) | (entry + 1);
  }
  static size_t entryOf(uint64_t slot) { return static_cast<size_t>(slot & 0xffffffffu) - 1; }
  static bool sameHash(uint64_t slot, size_t hash) { return (slot >> 32) == (hash >> 32); }
  static size_t hashOf(std::string_view key);

  std::string_view text(Text t) const { return std::string_view(texts_.data() + t.at, t.size); }
  Text keep(std::string_view s);
  // `id` kept, or the last one kept when it is the same (the keys of one
  // lead are entered one after another).
  Text keepId(std::string_view id);
  size_t home(size_t hash) const { return hash & (slots_.size() - 1); }
  size_t next(size_t slot) const { return (slot + 1) & (slots_.size() - 1); }
  // The slot that points at the entry for `key`, or kNone.
  size_t find(std::string_view key) const;
  // Makes room for `more` keys beyond those held.
  void roomFor(size_t more);
  void insertHashed(std::string_view key, size_t hash, std::string_view id);
  // Builds the probe table afresh with room for `capacity` keys.
  void rebuild(size_t capacity);

  std::vector<Entry> entries_;
  std::vector<uint64_t> slots_;  // a power of two in size, or empty
  std::string texts_;
  Text lastId_;
  bool hasLastId_ = false;
};

}  // namespace pemberlox
