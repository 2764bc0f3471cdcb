#include "store/lead_indexer.h"

#include <system_error>

namespace pemberlox {

namespace {

// Leads handed to the thread at once: few enough to keep it close behind the
// reading, enough that the handing over costs nothing worth counting.
constexpr size_t kBatch = 256;

}  // namespace

Store::LeadIndexer::LeadIndexer(Store& store, size_t expectedLeads) : store_(store) {
  store_.reserveIndexLocked(expectedLeads);
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    stopping_ = true;
  }
}

void Store::LeadIndexer::leadsRead(const Lead* leads, size_t count) {
  // The last part of a batch is left to the caller's finishing step.
  if (count % kBatch != 0) return;
  std::lock_guard lock(mu_);
  leads_ = leads;
  ready_ = count;
  changed_.notify_one();
}

size_t Store::LeadIndexer::stop() {
  {
    std::lock_guard lock(mu_);
    if (stopping_ && !thread_.joinable()) return indexed_;
    stopping_ = true;
    changed_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
  return indexed_;
}

// The opening thread leaves the indexes to this one until stop() has joined it.
void Store::LeadIndexer::run() NO_THREAD_SAFETY_ANALYSIS {
  for (;;) {
    const Lead* leads;
    size_t ready;
    {
      std::unique_lock lock(mu_);
      changed_.wait(lock, [&] { return stopping_ || ready_ > indexed_; });
      if (ready_ == indexed_) return;  // stopping, and all handed over is done
      leads = leads_;
      ready = ready_;
    }
    for (; indexed_ < ready; ++indexed_) store_.indexLeadLocked(leads[indexed_], indexed_);
  }
}

}  // namespace pemberlox
