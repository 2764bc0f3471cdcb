// Store: the one in-memory owner of the user's document (leads, blocked keys,
// searches, settings) and of its file leads.json, which it rewrites whole on
// every save. One lock guards everything in it and every public member takes
// it for its whole length, its save included; it is not re-entrant, and the
// private members whose names end in "Locked" expect it held. The indexes
// (duplicate key -> lead, blocked keys, lead id -> position) mirror the
// document, and only the store's own operations change either, so they stay
// in step. Everything handed out is a copy; records handed in become the
// store's.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/json_writer.h"
#include "base/mutex.h"
#include "store/key_table.h"
#include "store/lead_patch.h"
#include "store/protected_key.h"
#include "store/records.h"
#include "store/search_run.h"
#include "store/text_table.h"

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

// Opens the data folder `dataDir` (made when missing): clears temporary files
// a broken save left behind, reads leads.json, or starts a new document when
// there is none, keeps a backup of the file as read, fills in the defaults
// and builds the indexes. Never writes leads.json.
Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, const StoreEnv& env = {});

class Store {
 public:
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Writes the whole document to leads.json. A failure (kind kFile for the
  // file system's) is logged with its full paths and given back with the
  // data folder left out of its text, fit to show; the document in memory
  // keeps every change, and the next save writes it.
  Status Save();
  // Full path of leads.json.
  const std::string& path() const { return path_; }

  // ---- Leads: those that change the document save before returning, except
  // SetEnrichment. ----

  // All leads, latest foundAt first; leads found at the same moment keep the
  // order in which they were added.
  std::vector<Lead> Leads();
  // The same leads in the same order, written by `w` as one JSON array
  // straight from the stored records, with no copy of them made: the lock is
  // held for about as long as a copy would take. Gives the writer's error.
  std::optional<Error> writeLeads(JsonWriter& w);
  // The lead with this id, or nullopt.
  std::optional<Lead> GetLead(std::string_view id);
  // The leads with these ids, in the order given; ids of no lead are left out.
  std::vector<Lead> getLeads(std::span<const std::string> ids);
  // Applies the user's change to one lead and saves: "lead not found" or
  // "unknown status" (kind kInvalid: the patch cannot be applied, and nothing
  // of it is), or the save's error, else the lead as it now is.
  Result<Lead> Update(std::string_view id, const LeadPatch& patch);
  // Deletes the lead, blocks its duplicate keys for good and saves: "lead not
  // found" (kind kNotFound) or the save's error.
  Status Remove(std::string_view id);
  // Records what a visit to the lead's web site found: marks it enriched, adds
  // the e-mail addresses and social networks it does not have yet, and takes
  // the person unless the user typed the contact in. An unknown id is passed
  // over. Does not save; the enrichment pool saves once at its end.
  void SetEnrichment(std::string_view id, const std::vector<std::string>& emails,
                     const std::map<std::string, std::string>& socials,
                     const std::optional<Person>& person);
  // Moves each listed lead whose status is exactly "New" to "Contacted", all
  // with one time stamp; gives how many changed. Saves only when one did.
  Result<int> MarkContacted(std::span<const std::string> ids);

  // ---- Searches and settings ----

  // All search records without their pending leads, latest run first.
  std::vector<SearchRecord> Searches();
  // A copy of the settings.
  pemberlox::Settings Settings();
  // Applies `change` to the stored settings under the lock and saves.
  Status SetSettings(const std::function<void(pemberlox::Settings&)>& change);
  // Adds the imported leads, in order, as one batch under the lock: a lead
  // with a blank name or one already known (also from earlier in the batch)
  // is skipped. Saves once, also when nothing was added.
  ImportResult Import(std::vector<Lead> leads);

  // ---- The steps of a search run (one run at a time; it alone writes its
  // search's record). None reaches the network. ----

  // Makes the search's record on its first run, then takes its pending leads
  // in order: those known or deleted since are dropped (not counted as
  // skipped), the unknown ones are added with the run's query and the time
  // now until `target` leads are taken, and the rest stay pending. Does not
  // save; the run's next step does.
  RunStart takePending(const SearchRef& search, size_t target);
  // Files one page: each result that is known, deleted or shares a key with a
  // pending lead is skipped; the others are added while fewer than `room`
  // were added, then made pending. Counts the page's cost, moves the
  // continuation (no further page: exhausted for good) and saves.
  FiledPage filePage(const SearchRef& search, PageResults page, size_t room);
  // A source request failed: records the time as the search's last run and saves.
  Status noteSourceFailure(const SearchRef& search);
  // A run reached its end: counts it with its found and skipped leads, records
  // the time and saves.
  RunEnd finishRun(const SearchRef& search, int64_t found, int64_t skipped);

 private:
  friend Result<std::unique_ptr<Store>> OpenStore(const std::string& dataDir, const StoreEnv& env);
  friend class StoreTesting;
  Store(std::string dataDir, const StoreEnv& env);

  // Writes the document through a flushed temporary file and a rename; a
  // failed write removes its partial temporary file. On any failure
  // leads.json keeps its previous bytes.
  // Requires: store lock held.
  Status saveLocked() REQUIRES(mu_);
  // The encoding and writing of saveLocked, its errors as the files gave them.
  // Requires: store lock held.
  Status writeLocked() REQUIRES(mu_);
  // Positions of the leads in the order Leads() gives them, kept until the
  // list next changes.
  // Requires: store lock held.
  const std::vector<size_t>& latestFirstLocked() REQUIRES(mu_);
  // Rebuilds the indexes from the document: every entry of `blocked`, then
  // every key of every lead in document order, a later lead taking over a key
  // an earlier one also has; the first lead of each id.
  // Requires: store lock held.
  void reindexLocked() REQUIRES(mu_);
  // The steps of reindexLocked, for opening, where the leads are indexed
  // while the file is still read (LeadIndexer): room for `leads` leads; one
  // lead entered, in document order; the blocked set and the leads from
  // `from` on, those before it already entered.
  // Requires: store lock held, or the store not yet shared.
  void reserveIndexLocked(size_t leads) REQUIRES(mu_);
  void indexLeadLocked(const Lead& lead, size_t position) REQUIRES(mu_);
  void finishIndexLocked(size_t from) REQUIRES(mu_);
  class LeadIndexer;
  // Whether any of the lead's duplicate keys is held by a stored lead or was
  // blocked by a deletion. A lead without keys is never known.
  // Requires: store lock held.
  bool isKnownLocked(const Lead& lead) const REQUIRES(mu_);
  // Adds `lead` unless it is known; false (and nothing changed) when it is.
  // When added, `lead` is completed in place as the store keeps it (a new id
  // when it had none, status "New", foundAt when zero, updatedAt now, its
  // contact confidence normalised). The caller saves afterwards.
  // Requires: store lock held.
  bool addLocked(Lead& lead) REQUIRES(mu_);
  // The stored lead with this id (the first, should two share it), or nullptr.
  // Requires: store lock held.
  Lead* findLocked(std::string_view id) REQUIRES(mu_);
  // The search's record, made on its first use.
  // Requires: store lock held.
  SearchRecord& recordLocked(const SearchRef& search) REQUIRES(mu_);

  Mutex mu_;
  const std::string dir_;
  const std::string path_;
  Files& files_;
  KeyProtector protector_ GUARDED_BY(mu_);
  DataFile data_ GUARDED_BY(mu_);
  // Duplicate key -> id of the lead holding it.
  KeyTable keys_ GUARDED_BY(mu_);
  // Blocked duplicate keys, the document's `blocked` list as a set.
  std::unordered_set<std::string> blocked_ GUARDED_BY(mu_);
  // Lead id -> its position in the document's list.
  TextTable<size_t> positions_ GUARDED_BY(mu_);
  // The positions of the leads latest first, once asked for: sorting them
  // took about 10 ms of each lead list answer at 100,000 leads. Dropped
  // whenever a lead is added or removed (a lead's foundAt never changes once
  // it is stored), and whenever the indexes are rebuilt.
  std::optional<std::vector<size_t>> latestFirst_ GUARDED_BY(mu_);
};

}  // namespace pemberlox
