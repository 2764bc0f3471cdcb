#include "jobs/job_runner.h"

#include <system_error>
#include <utility>

#include "base/ids.h"
#include "base/log.h"
#include "base/white_space.h"
#include "store/dedupe.h"
#include "store/search_run.h"
#include "store/store.h"

namespace pemberlox {
namespace {

std::vector<std::string> idsOf(const std::vector<Lead>& leads) {
  std::vector<std::string> ids;
  ids.reserve(leads.size());
  for (const Lead& l : leads) ids.push_back(l.id);
  return ids;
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

std::thread startThread(std::function<void()> body) {
  return std::thread(std::move(body));
}

struct JobRunner::Run {
  const Job& job;
  const Context& ctx;
  const SearchRef search;
  const size_t target;
  std::vector<Lead> found = {};  // what this run took into the store, in order
  int64_t skipped = 0;           // this run's page results dropped as duplicates
  std::string nextParams = {};   // where the source continues
  bool exhausted = false;
  std::string serpApiKey = {};
  // The run's latest save: every save writes the whole document, so only a
  // failure of the last one leaves the user's leads off the disk.
  Status lastSave = {};
};

JobRunner::JobRunner(Store& store, GoogleSearchFn googleSearch, OsmSearchFn osmSearch,
                     EnrichFn enrich, Context::Clock::duration timeLimit, StartThreadFn start)
    : googleSearch(std::move(googleSearch)),
      osmSearch(std::move(osmSearch)),
      enrich(std::move(enrich)),
      store_(store),
      timeLimit_(timeLimit),
      startThread_(std::move(start)) {}

JobRunner::~JobRunner() {
  std::thread last;
  {
    MutexLock lock(mu_);
    last = std::move(thread_);
  }
  if (last.joinable()) last.join();
}

Result<Job> JobRunner::Start(std::string_view query, std::string_view source, int64_t count) {
  const std::string_view text = trimSpace(query);
  if (text.empty())
    return std::unexpected(Error::user(std::string(kEmptyQueryMessage), Error::Kind::kConflict));
  const std::string_view src = source == kSourceOsm ? kSourceOsm : kSourceGoogle;
  const int64_t target = count >= kMinTarget && count <= kMaxTarget ? count : kDefaultTarget;

  Job job;
  std::thread previous;
  {
    MutexLock lock(mu_);
    if (auto it = jobs_.find(active_); it != jobs_.end() && it->second.state == kStateRunning) {
      return std::unexpected(Error::user(std::string(kBusyMessage), Error::Kind::kConflict));
    }
    job.id = newID();
    job.query = std::string(text);
    job.source = std::string(src);
    job.target = target;
    job.state = kStateRunning;
    job.step = kStepSearching;
    job.message = kMessageSearching;
    job.startedAt = Timestamp::now();
    std::thread started;
    try {
      started = startThread_([this, job] { run(job); });
    } catch (const std::system_error& e) {
      // Nothing ran: the job is not recorded, and the previous run's thread
      // stays where it was, to be joined as before.
      logLine(std::string("search: no thread for the run: ") + e.what());
      return std::unexpected(Error::user(std::string(kJobFailedMessage), Error::Kind::kOther));
    }
    // The run reads the job through `update`, which waits for this lock, so
    // it finds the job recorded.
    jobs_[job.id] = job;
    active_ = job.id;
    // The previous run has reported its end; its thread is done or about to be.
    previous = std::move(thread_);
    thread_ = std::move(started);
  }
  if (previous.joinable()) previous.join();
  return job;
}

std::optional<Job> JobRunner::Get(std::string_view id) {
  MutexLock lock(mu_);
  auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  return it->second;
}

void JobRunner::update(const std::string& id, const std::function<void(Job&)>& change) {
  MutexLock lock(mu_);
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
  Run r{.job = job,
        .ctx = ctx,
        .search = {QueryKey(job.source, job.query), job.query, job.source},
        .target = static_cast<size_t>(job.target)};
  takeLeftovers(r);
  if (!fetchPages(r)) return;
  enrichFound(r);
}

void JobRunner::takeLeftovers(Run& r) {
  RunStart start = store_.takePending(r.search, r.target);
  r.found = std::move(start.taken);
  r.nextParams = std::move(start.nextParams);
  r.exhausted = start.exhausted;
  r.serpApiKey = std::move(start.serpApiKey);
  if (!r.found.empty()) update(r.job.id, [ids = idsOf(r.found)](Job& j) { j.foundIds = ids; });
}

bool JobRunner::fetchPages(Run& r) {
  const bool osm = r.job.source == kSourceOsm;
  for (int pages = 0; r.found.size() < r.target && !r.exhausted && pages < kMaxPagesPerRun;
       ++pages) {
    Result<Page> page = osm ? osmSearch(r.ctx, r.job.query)
                            : googleSearch(r.ctx, r.serpApiKey, r.job.query, r.nextParams);
    if (!page) {
      // With nothing found, the source's failure is all the run has to say;
      // the store logged a failed save, and the next save writes it.
      r.lastSave = store_.noteSourceFailure(r.search);
      if (r.found.empty()) {
        fail(r.job.id, page.error());
        return false;
      }
      // The leads already found stay and are still checked; the failure
      // shows in place of the progress line.
      update(r.job.id, [text = page.error().shown()](Job& j) { j.message = text; });
      break;
    }
    const int64_t cost = page->cost;
    // OpenStreetMap gives everything it has in one answer.
    PageResults results{std::move(page->leads), osm ? std::string() : std::move(page->nextParams),
                        cost};
    FiledPage filed = store_.filePage(r.search, std::move(results), r.target - r.found.size());
    r.lastSave = std::move(filed.saved);
    for (Lead& lead : filed.added) r.found.push_back(std::move(lead));
    r.skipped += filed.skipped;
    r.nextParams = std::move(filed.nextParams);
    r.exhausted = filed.exhausted;
    update(r.job.id, [&, ids = idsOf(r.found)](Job& j) {
      j.searchesUsed += cost;
      j.skipped = r.skipped;
      j.foundIds = ids;
    });
  }

  RunEnd end = store_.finishRun(r.search, static_cast<int64_t>(r.found.size()), r.skipped);
  r.lastSave = std::move(end.saved);
  update(r.job.id, [more = end.moreAvailable](Job& j) {
    j.moreAvailable = more;
    j.step = kStepChecking;
    if (j.message == kMessageSearching) j.message = kMessageChecking;
  });
  return true;
}

void JobRunner::enrichFound(Run& r) {
  std::vector<Lead> toCheck;
  for (const Lead& lead : r.found) {
    if (needsEnrichment(lead)) toCheck.push_back(lead);
  }
  const std::string id = r.job.id;
  std::optional<Status> saved =
      enrich(r.ctx, store_, toCheck, [this, id](int64_t done, int64_t total) {
        update(id, [&](Job& j) {
          j.checkDone = done;
          j.checkTotal = total;
        });
      });
  if (saved) r.lastSave = std::move(*saved);

  // A failed save outweighs a page that failed: the leads found are not on
  // the disk yet, and the user can free room before the next save.
  std::optional<std::string> saveFailure;
  if (!r.lastSave) {
    saveFailure =
        std::string(kUnsavedStart) + r.lastSave.error().shown() + std::string(kUnsavedEnd);
  }
  update(id, [&saveFailure](Job& j) {
    j.state = kStateDone;
    j.step = kStepDone;
    if (j.message == kMessageChecking) j.message.clear();
    if (saveFailure) j.message = *saveFailure;
  });
}

}  // namespace pemberlox
