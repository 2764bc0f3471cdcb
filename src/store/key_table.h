// KeyTable: the store's key index, duplicate key -> id of the lead that holds
// it, as a TextTable (one flat table, its texts in one buffer). The ids sit
// one after another in a buffer of their own, written once for all the keys
// of a lead, so entering a key costs no allocation of its own. Not
// thread-safe: the store lock guards it like the rest.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "store/text_table.h"

namespace pemberlox {

class KeyTable {
 public:
  // Makes room for `n` keys in all without growing again.
  void reserve(size_t n);
  void clear();
  size_t size() const { return table_.size(); }
  bool empty() const { return table_.empty(); }

  // Enters `key` with `id`; a key already there takes the new id.
  void insert_or_assign(std::string_view key, std::string_view id);
  // Enters each of `keys` in turn with `id`, as insert_or_assign does; the
  // slots of all of them are asked for from memory at once, which is most of
  // the time of entering a lead's keys into a large table.
  void insert_all(std::span<const std::string> keys, std::string_view id);
  bool contains(std::string_view key) const { return table_.find(key) != nullptr; }
  // The id held for `key`, valid until the table next changes; throws
  // std::out_of_range when there is none.
  std::string_view at(std::string_view key) const;
  // Takes `key` out; a key not there is fine.
  void erase(std::string_view key) { table_.erase(key); }

 private:
  // Where an id lies in ids_.
  using IdText = TextSpan;

  // `id` kept, or the last one kept when it is the same (the keys of one
  // lead are entered one after another).
  IdText keepId(std::string_view id);

  TextTable<IdText> table_;
  std::string ids_;
  IdText lastId_;
  bool hasLastId_ = false;
};

}  // namespace pemberlox
