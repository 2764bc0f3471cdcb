#include "enrich/enrich_all.h"

#include <exception>
#include <mutex>
#include <semaphore>
#include <system_error>
#include <thread>

#include "base/log.h"
#include "enrich/find_contacts.h"
#include "store/hosts.h"

namespace pemberlox {
namespace {

// The leads whose own web site is worth a visit: those with a web site that
// is not on a shared host. An entry that yields no host is still tried.
std::vector<const Lead*> chooseLeads(const std::vector<Lead>& leads) {
  std::vector<const Lead*> out;
  for (const Lead& lead : leads) {
    if (!lead.website.empty() && !isSharedHost(NormHost(lead.website))) out.push_back(&lead);
  }
  return out;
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
      const SiteContacts found = visit(lead);
      store_.SetEnrichment(lead.id, found.emails, found.socials, found.person);
    } catch (const std::exception& e) {
      logCaught("storing the visit of", lead.website, &e);
    } catch (...) {
      logCaught("storing the visit of", lead.website, nullptr);
    }
    try {
      std::lock_guard lock(progressMu_);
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

  // A worker goes on after what it caught; the log keeps the trace of it.
  // Logging itself may throw (out of memory), which must not end the worker.
  // `e` is null for an exception of unknown type.
  static void logCaught(const char* during, const std::string& site,
                        const std::exception* e) noexcept {
    try {
      logLine(std::string("enrichment: ") + during + " " + site + ": " +
              (e != nullptr ? e->what() : "an exception of unknown type"));
    } catch (...) {
    }
  }

  const Context& ctx_;
  Store& store_;
  const ProgressFn& progress_;
  PageClient& client_;
  const Context::Clock::duration siteBudget_;
  const int64_t total_;

  std::counting_semaphore<kEnrichWorkers> slots_{kEnrichWorkers};
  std::vector<std::thread> workers_;  // touched by the caller's thread only
  std::mutex progressMu_;
  int64_t done_ = 0;  // guarded by progressMu_
};

}  // namespace

void EnrichAll(const Context& ctx, Store& store, const std::vector<Lead>& leads,
               const ProgressFn& progress, PageClient& client,
               Context::Clock::duration siteBudget) {
  const std::vector<const Lead*> chosen = chooseLeads(leads);
  if (chosen.empty()) return;

  Pool pool(ctx, store, progress, client, siteBudget, static_cast<int64_t>(chosen.size()));
  for (const Lead* lead : chosen) pool.start(*lead);
  pool.wait();
  // A failed save is not reported here: the leads stay enriched in memory and
  // the next save writes them.
  (void)store.Save();
}

}  // namespace pemberlox
