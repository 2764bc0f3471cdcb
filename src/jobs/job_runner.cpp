#include "jobs/job_runner.h"

#include <unordered_set>
#include <utility>

#include "base/ids.h"
#include "base/white_space.h"
#include "store/dedupe.h"
#include "store/store.h"

namespace pemberlox {
namespace {

// The search's record, made on its first use.
// Requires: store lock held.
SearchRecord& recordLocked(Store& store, const std::string& key, const Job& job) {
  auto& searches = store.dataLocked().searches;
  auto it = searches.find(key);
  if (it == searches.end()) {
    SearchRecord rec;
    rec.query = job.query;
    rec.key = key;
    rec.source = job.source;
    rec.firstRun = Timestamp::now();
    it = searches.emplace(key, std::move(rec)).first;
  }
  return it->second;
}

std::vector<std::string> idsOf(const std::vector<Lead>& leads) {
  std::vector<std::string> ids;
  ids.reserve(leads.size());
  for (const Lead& l : leads) ids.push_back(l.id);
  return ids;
}

// Whether any of the lead's keys belongs to a lead already filed as pending.
bool sharesPendingKey(const Lead& lead, const std::unordered_set<std::string>& pendingKeys) {
  for (const std::string& k : DedupeKeys(lead)) {
    if (pendingKeys.contains(k)) return true;
  }
  return false;
}

// A site visit cannot add to a lead that already has both.
bool needsEnrichment(const Lead& lead) {
  return lead.emails.empty() || lead.socials.empty();
}

// Ends the run's context however the run ends, so that nothing started under
// it outlives the run.
class ContextRelease {
 public:
  explicit ContextRelease(const Context& ctx) : ctx_(ctx) {}
  ~ContextRelease() { ctx_.cancel(); }
  ContextRelease(const ContextRelease&) = delete;
  ContextRelease& operator=(const ContextRelease&) = delete;

 private:
  const Context& ctx_;
};

}  // namespace

JobRunner::JobRunner(Store& store, GoogleSearchFn googleSearch, OsmSearchFn osmSearch,
                     EnrichFn enrich, Context::Clock::duration timeLimit)
    : googleSearch(std::move(googleSearch)),
      osmSearch(std::move(osmSearch)),
      enrich(std::move(enrich)),
      store_(store),
      timeLimit_(timeLimit) {}

JobRunner::~JobRunner() {
  std::thread last;
  {
    std::lock_guard lock(mu_);
    last = std::move(thread_);
  }
  if (last.joinable()) last.join();
}

Result<Job> JobRunner::Start(std::string_view query, std::string_view source, int64_t count) {
  const std::string_view text = trimSpace(query);
  if (text.empty()) return std::unexpected(Error::user(std::string(kEmptyQueryMessage)));
  const std::string_view src = source == kSourceOsm ? kSourceOsm : kSourceGoogle;
  const int64_t target = count >= kMinTarget && count <= kMaxTarget ? count : kDefaultTarget;

  Job copy;
  std::thread previous;
  {
    std::lock_guard lock(mu_);
    if (auto it = jobs_.find(active_); it != jobs_.end() && it->second.state == kStateRunning) {
      return std::unexpected(Error::user(std::string(kBusyMessage)));
    }
    Job job;
    job.id = newID();
    job.query = std::string(text);
    job.source = std::string(src);
    job.target = target;
    job.state = kStateRunning;
    job.step = kStepSearching;
    job.message = kMessageSearching;
    job.startedAt = Timestamp::now();
    jobs_[job.id] = job;
    active_ = job.id;
    copy = job;
    // The previous run has reported its end; its thread is done or about to be.
    previous = std::move(thread_);
    thread_ = std::thread(&JobRunner::run, this, std::move(job));
  }
  if (previous.joinable()) previous.join();
  return copy;
}

std::optional<Job> JobRunner::Get(std::string_view id) {
  std::lock_guard lock(mu_);
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  return it->second;
}

void JobRunner::update(const std::string& id, const std::function<void(Job&)>& change) {
  std::lock_guard lock(mu_);
  if (auto it = jobs_.find(id); it != jobs_.end()) change(it->second);
}

void JobRunner::fail(const std::string& id, const Error& err) {
  const std::string msg = err.userMsg() ? *err.userMsg() : std::string(kJobFailedMessage);
  update(id, [&](Job& j) {
    j.state = kStateError;
    j.step = kStepDone;
    j.error = msg;
    j.message = msg;
  });
}

void JobRunner::run(const Job job) {
  const Context ctx = Context::background().withTimeout(timeLimit_);
  const ContextRelease release(ctx);
  const std::string key = QueryKey(job.source, job.query);
  const bool osm = job.source == kSourceOsm;
  const size_t target = static_cast<size_t>(job.target);

  // What this run found, in order, as the store keeps each lead.
  std::vector<Lead> found;
  // Every duplicate key of the leads still pending: a page result holding one
  // of them is the same business as a lead already set aside.
  std::unordered_set<std::string> pendingKeys;
  std::string nextParams;
  bool exhausted = false;
  std::string serpKey;

  {
    std::lock_guard lock(store_.mu());
    SearchRecord& rec = recordLocked(store_, key, job);
    // Pending leads first, in the order they were found. Those known or
    // deleted since are dropped; they were never this run's results, so they
    // do not count as skipped.
    std::vector<Lead> remaining;
    for (Lead& lead : rec.pending) {
      if (store_.isKnownLocked(lead)) continue;
      if (found.size() < target) {
        lead.query = job.query;
        lead.foundAt = Timestamp::now();
        if (store_.addLocked(lead)) found.push_back(lead);
        continue;
      }
      remaining.push_back(std::move(lead));
    }
    rec.pending = std::move(remaining);
    for (const Lead& lead : rec.pending) {
      for (std::string& k : DedupeKeys(lead)) pendingKeys.insert(std::move(k));
    }
    nextParams = rec.nextParams;
    exhausted = rec.exhausted;
    serpKey = store_.dataLocked().settings.serpApiKey;
  }
  if (!found.empty()) update(job.id, [ids = idsOf(found)](Job& j) { j.foundIds = ids; });

  int64_t skipped = 0;
  for (int pages = 0; found.size() < target && !exhausted && pages < kMaxPagesPerRun; ++pages) {
    Result<Page> page =
        osm ? osmSearch(ctx, job.query) : googleSearch(ctx, serpKey, job.query, nextParams);
    if (!page) {
      {
        std::lock_guard lock(store_.mu());
        recordLocked(store_, key, job).lastRun = Timestamp::now();
        (void)store_.saveLocked();  // a failed save is retried by the next one
      }
      if (found.empty()) {
        fail(job.id, page.error());
        return;
      }
      // The leads already found stay and are still checked; the failure
      // shows in place of the progress line.
      const Error& err = page.error();
      const std::string text = err.userMsg() ? *err.userMsg() : err.text();
      update(job.id, [&](Job& j) { j.message = text; });
      break;
    }

    {
      std::lock_guard lock(store_.mu());
      SearchRecord& rec = recordLocked(store_, key, job);
      // Two results of one page that share a key are caught here too: the
      // first is stored or made pending, so the second is a duplicate.
      for (Lead& lead : page->leads) {
        if (store_.isKnownLocked(lead) || sharesPendingKey(lead, pendingKeys)) {
          ++skipped;
        } else if (found.size() < target) {
          if (store_.addLocked(lead)) found.push_back(lead);
        } else {
          for (std::string& k : DedupeKeys(lead)) pendingKeys.insert(std::move(k));
          rec.pending.push_back(std::move(lead));
        }
      }
      rec.pagesUsed += page->cost;
      if (osm) {
        // OpenStreetMap gives everything it has in one answer.
        rec.nextParams.clear();
        rec.exhausted = true;
      } else {
        rec.nextParams = page->nextParams;
        rec.exhausted = rec.nextParams.empty();
      }
      nextParams = rec.nextParams;
      exhausted = rec.exhausted;
      (void)store_.saveLocked();
    }
    update(job.id, [&, ids = idsOf(found)](Job& j) {
      j.searchesUsed += page->cost;
      j.skipped = skipped;
      j.foundIds = ids;
    });
  }

  bool more = false;
  {
    std::lock_guard lock(store_.mu());
    SearchRecord& rec = recordLocked(store_, key, job);
    rec.runs += 1;
    rec.found += static_cast<int64_t>(found.size());
    rec.skipped += skipped;
    rec.lastRun = Timestamp::now();
    more = !rec.exhausted || !rec.pending.empty();
    (void)store_.saveLocked();
  }
  update(job.id, [&](Job& j) {
    j.moreAvailable = more;
    j.step = kStepChecking;
    if (j.message == kMessageSearching) j.message = kMessageChecking;
  });

  std::vector<Lead> toCheck;
  for (const Lead& lead : found) {
    if (needsEnrichment(lead)) toCheck.push_back(lead);
  }
  const std::string id = job.id;
  enrich(ctx, store_, toCheck, [this, id](int64_t done, int64_t total) {
    update(id, [&](Job& j) {
      j.checkDone = done;
      j.checkTotal = total;
    });
  });

  update(job.id, [](Job& j) {
    j.state = kStateDone;
    j.step = kStepDone;
    if (j.message == kMessageChecking) j.message.clear();
  });
}

}  // namespace pemberlox
