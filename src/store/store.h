// Store: the one in-memory owner of the user's document (leads, blocked keys,
// searches, settings) and of its file leads.json, which it rewrites whole on
// every save. One lock guards everything in it; it is not re-entrant, and
// members whose names end in "Locked" expect it held. The index members
// `keys` and `blocked` always mirror the document (rebuilt at open).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "store/lead_patch.h"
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

// What an import did: leads added, leads skipped (blank name or already
// known; the two add up to the leads given) and the error of its one save.
struct ImportResult {
  int64_t added = 0;
  int64_t skipped = 0;
  Status saved;
};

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
  // Rebuilds the key index and the blocked set from the document: every entry
  // of `blocked`, then every key of every lead in document order, a later lead
  // taking over a key an earlier one also has.
  // Requires: store lock held.
  void reindexLocked();

  // ---- Duplicate detection (the lock is the caller's) ----

  // Whether any of the lead's duplicate keys is held by a stored lead or was
  // blocked by a deletion. A lead without keys is never known.
  // Requires: store lock held.
  bool isKnownLocked(const Lead& lead) const;
  // Adds `lead` unless it is known; false (and nothing changed) when it is.
  // When added, `lead` is completed in place as the store keeps it (a new id
  // when it had none, status "New", foundAt when zero, updatedAt now, its
  // contact confidence normalised), so the caller knows its id. The caller
  // saves afterwards.
  // Requires: store lock held.
  bool addLocked(Lead& lead);

  // ---- Lead operations: each takes the lock for its whole length and, when it
  // changes the document, saves before releasing it (except SetEnrichment).
  // Everything handed out is a copy. ----

  // All leads, latest foundAt first; leads found at the same moment keep the
  // order in which they were added.
  std::vector<Lead> Leads();
  // The lead with this id, or nullopt.
  std::optional<Lead> GetLead(std::string_view id);
  // Applies the user's change to one lead and saves: "lead not found",
  // "unknown status" (then nothing of the patch is applied) or the save's
  // error, else the lead as it now is. A failed save keeps the change in
  // memory for the next save.
  Result<Lead> Update(std::string_view id, const LeadPatch& patch);
  // Deletes the lead, blocks its duplicate keys for good and saves: "lead not
  // found" or the save's error.
  Status Remove(std::string_view id);
  // Records what a visit to the lead's web site found: marks it enriched, adds
  // the e-mail addresses and social networks it does not have yet, and takes
  // the person unless the user typed the contact in. An unknown id is passed
  // over. Does not save; the enrichment pool saves once at its end.
  void SetEnrichment(std::string_view id, const std::vector<std::string>& emails,
                     const std::map<std::string, std::string>& socials,
                     const std::optional<Person>& person);
  // All search records without their pending leads, latest run first.
  std::vector<SearchRecord> Searches();
  // A copy of the settings.
  pemberlox::Settings Settings();
  // Applies `change` to the stored settings under the lock and saves.
  Status SetSettings(const std::function<void(pemberlox::Settings&)>& change);
  // Moves each listed lead whose status is exactly "New" to "Contacted", all
  // with one time stamp; gives how many changed. Saves only when one did.
  Result<int> MarkContacted(std::span<const std::string> ids);
  // Adds the imported leads, in order, as one batch under the lock: a lead
  // with a blank name or one already known (also from earlier in the batch)
  // is skipped. Saves once, also when nothing was added.
  ImportResult Import(std::vector<Lead> leads);

  // Full path of leads.json.
  const std::string& path() const { return path_; }

  // Duplicate key -> id of the lead holding it. Guarded by mu().
  std::unordered_map<std::string, std::string> keys;
  // Blocked duplicate keys, the document's `blocked` list as a set. Guarded by mu().
  std::unordered_set<std::string> blocked;

 private:
  friend Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, StoreEnv env);
  Store(std::string dataDir, StoreEnv env);

  // The stored lead with this id (the first, should two share it), or nullptr.
  // Requires: store lock held.
  Lead* findLocked(std::string_view id);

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
