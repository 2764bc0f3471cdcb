// JobRunner: runs search jobs, one at a time, each on a thread of its own.
// A run takes the search's pending leads first, then pages through the source
// (at most four pages), keeps only businesses that are neither known nor
// deleted, files the surplus as pending for the next run, keeps the search's
// history and hands the new leads to enrichment. A run whose last save failed
// ends "done" with that failure as its message: its leads stay in memory, and
// the next save that works writes them.
// Locks: `mu_` guards the jobs and `active_`; the store's lock guards the
// document. The two are never held together, and no source request or
// enrichment runs under the store lock. Start and Get may be called from any
// thread and hand out copies.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/mutex.h"
#include "enrich/enrich_all.h"
#include "jobs/job.h"
#include "search/page.h"
#include "store/records.h"

namespace pemberlox {

class Store;

// One run, page fetches and enrichment alike, ends by this time at the latest.
inline constexpr auto kJobTimeLimit = std::chrono::seconds(360);
// Source requests per run.
inline constexpr int kMaxPagesPerRun = 4;
// New leads a job may ask for, and what any other count becomes.
inline constexpr int64_t kMinTarget = 1;
inline constexpr int64_t kMaxTarget = 60;
inline constexpr int64_t kDefaultTarget = 20;

inline constexpr std::string_view kEmptyQueryMessage =
    "Type what you're looking for, like \"cleaning companies in Honolulu\".";
inline constexpr std::string_view kBusyMessage =
    "A search is already running. Wait for it to finish.";
// A job's failure when the error carries no sentence for the user.
inline constexpr std::string_view kJobFailedMessage = "Something went wrong. Try again.";
// The end of a search whose leads are not on the disk yet, around the save's
// own error; the leads stay in memory and the next save writes them.
inline constexpr std::string_view kUnsavedStart = "Pemberlox couldn't save your lead list (";
inline constexpr std::string_view kUnsavedEnd =
    "). The new leads are kept and saved with your next change; free some disk space if it's full.";

// The Google Maps source: context, SerpApi key, search text, continuation.
using GoogleSearchFn = std::function<Result<Page>(
    const Context&, std::string_view key, std::string_view query, std::string_view nextParams)>;
// The OpenStreetMap source: context, search text.
using OsmSearchFn = std::function<Result<Page>(const Context&, std::string_view query)>;
// The enrichment step (EnrichAll in the program): visits the leads' web sites
// and stores what it finds, reporting progress (ProgressFn) from its own
// threads. Returns when it has finished with every lead, and soon after the
// context ends, with the result of the store's save at its end, or nullopt
// when it saved nothing.
using EnrichFn = std::function<std::optional<Status>(
    const Context&, Store&, const std::vector<Lead>& leads, const ProgressFn& progress)>;
// Starts a run's thread; may throw std::system_error as std::thread does when
// the system has no thread to give.
using StartThreadFn = std::function<std::thread(std::function<void()> body)>;

// The program's way of starting a run: a std::thread of its own.
std::thread startThread(std::function<void()> body);

class JobRunner {
 public:
  // `timeLimit` bounds each run and `start` starts its thread; only tests
  // pass others than these defaults.
  JobRunner(Store& store, GoogleSearchFn googleSearch, OsmSearchFn osmSearch, EnrichFn enrich,
            Context::Clock::duration timeLimit = kJobTimeLimit, StartThreadFn start = startThread);
  // Waits for the running job, if any, to end.
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // Starts a job for `query` on `source` ("osm", anything else is Google Maps)
  // wanting `count` new leads (1 to 60, anything else is 20) and gives a copy
  // of it. Refuses with a user error of kind kConflict when the query is
  // blank or a job is still running; when no thread can be started, the job
  // is forgotten and the error is the generic sentence (kind kOther).
  Result<Job> Start(std::string_view query, std::string_view source, int64_t count);
  // A copy of the job, or nullopt for an ID never started.
  std::optional<Job> Get(std::string_view id);

  // The seams to the sources and to enrichment, fixed at construction.
  const GoogleSearchFn googleSearch;
  const OsmSearchFn osmSearch;
  const EnrichFn enrich;

 private:
  // Applies `change` to the job under the runner's lock; every change to a
  // job after Start goes through here.
  // Requires: store lock not held.
  void update(const std::string& id, const std::function<void(Job&)>& change);
  // Ends the job in "error" with the error's sentence for the user, or the
  // generic one.
  void fail(const std::string& id, const Error& err);
  // What one run carries from phase to phase.
  struct Run;

  // The whole of one job, on its own thread. `job` is the copy made at Start;
  // its query, source and target never change.
  void run(const Job job);
  // The run's phases, in order. Leftovers: the search's pending leads.
  void takeLeftovers(Run& run);
  // Pages: asks the source until the target is met, the search is exhausted
  // or the page limit is reached, then closes the search's run. False when
  // the run ended in "error" here (a failure before any lead was found).
  bool fetchPages(Run& run);
  // Enrichment of the leads found, then the job's end.
  void enrichFound(Run& run);

  Store& store_;
  const Context::Clock::duration timeLimit_;
  const StartThreadFn startThread_;

  Mutex mu_;
  std::map<std::string, Job, std::less<>> jobs_ GUARDED_BY(mu_);  // never shrinks
  std::string active_ GUARDED_BY(mu_);                            // the latest job's ID
  std::thread thread_ GUARDED_BY(mu_);                            // the latest job's run
};

}  // namespace pemberlox
