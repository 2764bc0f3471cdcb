// Store: the one in-memory owner of the user's document (leads, blocked keys,
// searches, settings) and of its file leads.json, which it rewrites whole on
// every save. One lock guards everything in it; it is not re-entrant, and
// members whose names end in "Locked" expect it held. The index members
// `keys` and `blocked` always mirror the document (rebuilt at open).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "base/error.h"
#include "base/files.h"
#include "store/protected_key.h"
#include "store/records.h"

namespace pemberlox {

// The error of an OpenStore whose leads.json does not parse; shown to the user.
inline constexpr std::string_view kBrokenFileMessage =
    "leads.json could not be read; a copy was saved next to it";

struct StoreEnv {
  Files* files = &realFiles();  // every file write and rename goes through it
  std::string secretKeyPath;    // where the key that protects the SerpApi key lives;
                                // empty: nowhere, so a key cannot be saved
};

class Store;

// Opens the data folder `dataDir` (made when missing): reads leads.json, or
// starts a new document when there is none, keeps a backup of the file as
// read, fills in the defaults and builds the index. Never writes leads.json.
Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, StoreEnv env = {});

class Store {
 public:
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Takes the lock and writes the file.
  Status Save();
  // The store lock. The search job takes it directly around its own steps.
  std::mutex& mu() { return mu_; }

  // Writes the whole document to leads.json through a flushed temporary file
  // and a rename. On any failure leads.json keeps its previous bytes.
  // Requires: store lock held.
  Status saveLocked();
  // Requires: store lock held.
  DataFile& dataLocked() { return data_; }
  // Rebuilds the blocked set from the document's `blocked` list. The duplicate
  // key index (`keys`) is built here too once duplicate keys exist; until then
  // it is left empty.
  // Requires: store lock held.
  void reindexLocked();

  // Full path of leads.json.
  const std::string& path() const { return path_; }

  // Duplicate key -> id of the lead holding it. Guarded by mu().
  std::unordered_map<std::string, std::string> keys;
  // Blocked duplicate keys, the document's `blocked` list as a set. Guarded by mu().
  std::unordered_set<std::string> blocked;

 private:
  friend Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, StoreEnv env);
  Store(std::string dataDir, StoreEnv env);

  std::mutex mu_;
  const std::string dir_;
  const std::string path_;
  Files& files_;
  KeyProtector protector_;  // guarded by mu_
  DataFile data_;           // guarded by mu_
  std::string encoded_;     // guarded by mu_; kept between saves to reuse its memory
  size_t lastSize_ = 0;     // guarded by mu_; bytes of the file last read or written
};

}  // namespace pemberlox
