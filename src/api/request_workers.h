// RequestWorkers: the threads that serve requests whose heads have arrived.
// At most a fixed number run at once; further connections wait in order for
// a free worker, so no number of clients can make the server start more
// threads than that. Threads start when first needed and stay until close.
// submit() and closeAll() may be called from any thread; the serving
// function runs on the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "api/connection.h"

namespace pemberlox {

class RequestWorkers {
 public:
  using ServeFn = std::function<void(std::unique_ptr<Connection>)>;

  RequestWorkers(size_t maxWorkers, ServeFn serve);
  // closeAll() and join().
  ~RequestWorkers();
  RequestWorkers(const RequestWorkers&) = delete;
  RequestWorkers& operator=(const RequestWorkers&) = delete;

  // Queues a connection with a whole request head for the next free worker.
  // After closeAll() the connection is closed instead.
  void submit(std::unique_ptr<Connection> conn);

  // Refuses new work, drops the queued connections and shuts down the
  // sockets being served, so that every worker soon finishes.
  void closeAll();
  // Waits until every worker thread has ended. Requires: closeAll() called.
  void join();

 private:
  void run();

  const size_t maxWorkers_;
  const ServeFn serve_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::unique_ptr<Connection>> queue_;  // guarded by mu_
  std::set<int> serving_;                          // guarded by mu_
  std::vector<std::thread> threads_;               // guarded by mu_
  size_t idle_ = 0;                                // guarded by mu_
  bool closed_ = false;                            // guarded by mu_
};

}  // namespace pemberlox
