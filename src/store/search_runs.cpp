// The steps of a search run on the store: taking a search's pending leads,
// filing a page of results, noting a failed request and closing the run. Each
// is one store operation under the lock, so the indexes stay in step with the
// leads a run adds.
#include <unordered_set>
#include <utility>

#include "store/dedupe.h"
#include "store/store.h"

namespace pemberlox {

SearchRecord& Store::recordLocked(const SearchRef& search) {
  auto it = data_.searches.find(search.key);
  if (it == data_.searches.end()) {
    SearchRecord rec;
    rec.query = search.query;
    rec.key = search.key;
    rec.source = search.source;
    rec.firstRun = Timestamp::now();
    it = data_.searches.emplace(search.key, std::move(rec)).first;
  }
  return it->second;
}

RunStart Store::takePending(const SearchRef& search, size_t target) {
  MutexLock lock(mu_);
  SearchRecord& rec = recordLocked(search);
  RunStart start;
  // Those known or deleted since are dropped; they were never this run's
  // results, so they do not count as skipped.
  std::vector<Lead> remaining;
  for (Lead& lead : rec.pending) {
    if (isKnownLocked(lead)) continue;
    if (start.taken.size() < target) {
      lead.query = search.query;
      lead.foundAt = Timestamp::now();
      if (addLocked(lead)) start.taken.push_back(std::move(lead));
      continue;
    }
    remaining.push_back(std::move(lead));
  }
  rec.pending = std::move(remaining);
  start.nextParams = rec.nextParams;
  start.exhausted = rec.exhausted;
  start.serpApiKey = data_.settings.serpApiKey;
  return start;
}

FiledPage Store::filePage(const SearchRef& search, PageResults page, size_t room) {
  MutexLock lock(mu_);
  SearchRecord& rec = recordLocked(search);
  // Every duplicate key of the leads pending: a result holding one of them is
  // the same business as a lead already set aside.
  std::unordered_set<std::string> pendingKeys;
  for (const Lead& lead : rec.pending) {
    for (std::string& k : DedupeKeys(lead)) pendingKeys.insert(std::move(k));
  }
  FiledPage filed;
  // Two results of one page that share a key are caught here too: the first
  // is stored or made pending, so the second is a duplicate.
  for (Lead& lead : page.leads) {
    std::vector<std::string> leadKeys = DedupeKeys(lead);
    bool pending = false;
    for (const std::string& k : leadKeys) pending = pending || pendingKeys.contains(k);
    if (pending || isKnownLocked(lead)) {
      ++filed.skipped;
    } else if (filed.added.size() < room) {
      if (addLocked(lead)) filed.added.push_back(std::move(lead));
    } else {
      for (std::string& k : leadKeys) pendingKeys.insert(std::move(k));
      rec.pending.push_back(std::move(lead));
    }
  }
  rec.pagesUsed += page.cost;
  rec.nextParams = std::move(page.nextParams);
  rec.exhausted = rec.nextParams.empty();
  filed.nextParams = rec.nextParams;
  filed.exhausted = rec.exhausted;
  filed.saved = saveLocked();
  return filed;
}

Status Store::noteSourceFailure(const SearchRef& search) {
  MutexLock lock(mu_);
  recordLocked(search).lastRun = Timestamp::now();
  return saveLocked();
}

RunEnd Store::finishRun(const SearchRef& search, int64_t found, int64_t skipped) {
  MutexLock lock(mu_);
  SearchRecord& rec = recordLocked(search);
  rec.runs += 1;
  rec.found += found;
  rec.skipped += skipped;
  rec.lastRun = Timestamp::now();
  RunEnd end;
  end.moreAvailable = !rec.exhausted || !rec.pending.empty();
  end.saved = saveLocked();
  return end;
}

}  // namespace pemberlox
