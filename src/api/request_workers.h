// RequestWorkers: the threads that serve requests whose heads have arrived.
// At most a fixed number run at once; further connections wait in order for
// a free worker, so no number of clients can make the server start more
// threads than that. Threads start when first needed and stay until close.
// submit() and closeAll() may be called from any thread; the serving
// function runs on the workers, without the lock (mu_) that guards the queue
// and the workers' state.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "api/connection.h"
#include "base/mutex.h"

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
  void submit(std::unique_ptr<Connection> conn) EXCLUDES(mu_);

  // Refuses new work, drops the queued connections and shuts down the
  // sockets being served, so that every worker soon finishes.
  void closeAll() EXCLUDES(mu_);
  // Waits until every worker thread has ended. Requires: closeAll() called.
  void join() EXCLUDES(mu_);

 private:
  void run() EXCLUDES(mu_);

  const size_t maxWorkers_;
  const ServeFn serve_;
  Mutex mu_;
  CondVar ready_;  // signalled when work is queued or the workers are closed
  std::deque<std::unique_ptr<Connection>> queue_ GUARDED_BY(mu_);
  std::set<int> serving_ GUARDED_BY(mu_);  // the sockets being served
  std::vector<std::thread> threads_ GUARDED_BY(mu_);
  size_t idle_ GUARDED_BY(mu_) = 0;
  bool closed_ GUARDED_BY(mu_) = false;
};

}  // namespace pemberlox
