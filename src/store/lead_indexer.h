// Store::LeadIndexer: indexes the leads of the data file on a thread of its
// own while the rest of the file is still being read. On a large list,
// computing and entering half a million duplicate keys takes about as long
// as reading the file, and the machine has a second core. The leads are
// entered in document order, as reindexLocked enters them, so the indexes
// come out the same.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "store/data_file_reader.h"
#include "store/store.h"

namespace pemberlox {

class Store::LeadIndexer final : public LeadListWatcher {
 public:
  // Indexes into `store`, which nothing else uses meanwhile, with room made
  // for about `expectedLeads` leads. Without a thread to be had it indexes
  // nothing, and the caller's finishing step does all the work.
  LeadIndexer(Store& store, size_t expectedLeads);
  LeadIndexer(const LeadIndexer&) = delete;
  LeadIndexer& operator=(const LeadIndexer&) = delete;
  ~LeadIndexer() override { stop(); }

  void leadsRead(const Lead* leads, size_t count) override;
  void stopWatching() override { stop(); }

  // Indexes what it was told of, ends the thread and returns how many leads
  // from the start of the list are entered.
  size_t stop();

 private:
  void run();

  Store& store_;
  std::mutex mu_;
  std::condition_variable changed_;
  const Lead* leads_ = nullptr;  // guarded by mu_
  size_t ready_ = 0;             // guarded by mu_: leads that may be indexed
  bool stopping_ = false;        // guarded by mu_
  size_t indexed_ = 0;           // the thread's; read after it has ended
  std::thread thread_;
};

}  // namespace pemberlox
