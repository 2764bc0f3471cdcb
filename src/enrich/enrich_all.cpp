#include "enrich/enrich_all.h"

#include <atomic>
#include <exception>
#include <map>
#include <optional>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "base/mutex.h"
#include "enrich/find_contacts.h"
#include "enrich/link_rules.h"
#include "store/hosts.h"

namespace pemberlox {
namespace {

// A worker goes on after what it caught; the log keeps the trace of it.
// Logging itself may throw (out of memory), which must not end the worker.
// `e` is null for an exception of unknown type.
void logCaught(const char* during, const std::string& site, const std::exception* e) noexcept {
  try {
    logLine(std::string("enrichment: ") + during + " " + site + ": " +
            (e != nullptr ? e->what() : "an exception of unknown type"));
  } catch (...) {  // NOLINT(bugprone-empty-catch): nothing is left to tell it with
  }
}

// The leads with a web site, by what their entry asks for: a visit to the
// business's own site, or none, the entry being on a shared host. An entry
// that yields no host is still tried.
struct Chosen {
  std::vector<const Lead*> visits;
  std::vector<const Lead*> shared;
};

Chosen chooseLeads(const std::vector<Lead>& leads) {
  Chosen out;
  for (const Lead& lead : leads) {
    if (lead.website.empty()) continue;
    (isSharedHost(NormHost(lead.website)) ? out.shared : out.visits).push_back(&lead);
  }
  return out;
}

// A shared host's page tells nothing about the business's own site, so the
// lead counts as visited with nothing found; its page on a social network is
// still the business's profile there.
void settleShared(Store& store, const Lead& lead) noexcept {
  try {
    std::map<std::string, std::string> socials;
    if (std::optional<SocialLink> profile = siteAsSocialProfile(lead.website)) {
      socials.emplace(std::move(profile->key), std::move(profile->url));
    }
    store.SetEnrichment(lead.id, {}, socials, std::nullopt);
  } catch (const std::exception& e) {
    logCaught("storing the page of", lead.website, &e);
  } catch (...) {
    logCaught("storing the page of", lead.website, nullptr);
  }
}

// The state one EnrichAll call shares with its workers.
class Pool {
 public:
  Pool(const Context& ctx, Store& store, const ProgressFn& progress, PageClient& client,
       Context::Clock::duration siteBudget, int64_t total)
      : ctx_(ctx),
        store_(store),
        progress_(progress),
        client_(client),
        siteBudget_(siteBudget),
        total_(total) {
    workers_.reserve(static_cast<size_t>(total));  // start() must not reallocate
  }

  // Waits for a free slot, then visits `lead` on a worker thread of its own.
  void start(const Lead& lead) {
    slots_.acquire();
    try {
      workers_.emplace_back([this, &lead] { work(lead); });
    } catch (const std::system_error& e) {
      logCaught("no thread for", lead.website, &e);
      work(lead);  // no thread to be had: visit the site on this one
    }
  }

  // The completion group: returns when every started worker has finished.
  void wait() {
    for (std::thread& t : workers_) t.join();
  }

  // Whether a worker stored a visit; read once every worker has finished.
  bool stored() const { return stored_; }

 private:
  // Gives the slot back however the worker ends.
  struct SlotReturn {
    std::counting_semaphore<kEnrichWorkers>& slots;
    ~SlotReturn() { slots.release(); }
  };

  // One site: visit, store, report. Nothing escapes it, so a site that
  // breaks its visit (out of memory on a huge page) counts as visited with
  // nothing found, and the other workers go on.
  void work(const Lead& lead) noexcept {
    SlotReturn slot{slots_};
    try {
      // A site whose turn comes after the caller's time ran out fails at
      // once and is stored with nothing found: every lead of the search ends
      // checked.
      const SiteContacts found = visit(lead);
      store_.SetEnrichment(lead.id, found.emails, found.socials, found.person);
      stored_ = true;
    } catch (const std::exception& e) {
      logCaught("storing the visit of", lead.website, &e);
    } catch (...) {
      logCaught("storing the visit of", lead.website, nullptr);
    }
    try {
      MutexLock lock(progressMu_);
      ++done_;
      progress_(done_, total_);
    } catch (const std::exception& e) {
      logCaught("progress report after", lead.website, &e);
    } catch (...) {
      logCaught("progress report after", lead.website, nullptr);
    }
  }

  SiteContacts visit(const Lead& lead) {
    const Context site = ctx_.withTimeout(siteBudget_);
    SiteContacts found;
    try {
      found = FindContacts(site, lead.name, lead.website, client_);
    } catch (const std::exception& e) {
      logCaught("visit of", lead.website, &e);
    } catch (...) {
      logCaught("visit of", lead.website, nullptr);
    }
    site.cancel();  // releases the budget's hold on the caller's context at once
    return found;
  }

  const Context& ctx_;
  Store& store_;
  const ProgressFn& progress_;
  PageClient& client_;
  const Context::Clock::duration siteBudget_;
  const int64_t total_;

  std::counting_semaphore<kEnrichWorkers> slots_{kEnrichWorkers};
  std::vector<std::thread> workers_;  // touched by the caller's thread only
  Mutex progressMu_;
  int64_t done_ GUARDED_BY(progressMu_) = 0;
  std::atomic<bool> stored_ = false;
};

}  // namespace

std::optional<Status> EnrichAll(const Context& ctx, Store& store, const std::vector<Lead>& leads,
                                const ProgressFn& progress, PageClient& client,
                                Context::Clock::duration siteBudget) {
  const Chosen chosen = chooseLeads(leads);
  // Settled before any visit starts, so that they read as such at once.
  for (const Lead* lead : chosen.shared) settleShared(store, *lead);
  bool stored = !chosen.shared.empty();

  if (!chosen.visits.empty()) {
    Pool pool(ctx, store, progress, client, siteBudget, static_cast<int64_t>(chosen.visits.size()));
    for (const Lead* lead : chosen.visits) pool.start(*lead);
    pool.wait();
    stored = stored || pool.stored();
  }
  if (!stored) return std::nullopt;
  // A failed save leaves the leads enriched in memory, and the next save
  // writes them; the caller decides what to tell.
  return store.Save();
}

}  // namespace pemberlox
