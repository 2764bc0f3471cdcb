// AcceptLoop: the one thread that takes new connections and waits for their
// request heads, so that a connection costs no thread until a whole head has
// arrived. Each connection waits at most the header time limit for its head,
// counted from the head's start however slowly the bytes come, and a
// kept-alive one at most the idle limit for its next request to begin; a
// connection over either limit is closed. Complete heads go to the function
// given (the request workers), and so do heads over the size limit, marked,
// for their answer. run() runs on one thread; stop() and
// giveBack() may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "api/connection.h"
#include "api/server_options.h"
#include "base/error.h"
#include "base/mutex.h"

namespace pemberlox {

class AcceptLoop {
 public:
  using ReadyFn = std::function<void(std::unique_ptr<Connection>)>;

  // `listener` is a bound, listening socket, not owned.
  AcceptLoop(int listener, const ServerOptions& options, ReadyFn ready);
  ~AcceptLoop();
  AcceptLoop(const AcceptLoop&) = delete;
  AcceptLoop& operator=(const AcceptLoop&) = delete;

  // Accepts and reads until stop(). Fails when accepting fails for another
  // reason than a passing shortage (of descriptors or memory).
  Status run();
  // Ends run() soon and closes every waiting connection.
  void stop();
  // Takes back a connection after its answer, to wait for its next request.
  void giveBack(std::unique_ptr<Connection> conn);

 private:
  using Clock = std::chrono::steady_clock;
  struct Waiting {
    std::unique_ptr<Connection> conn;
    bool started = false;  // some of the next request's head has arrived
    std::multimap<Clock::time_point, int>::iterator deadline;
  };

  Status acceptAll();
  void readFrom(int fd);
  // Whether the connection is ready for a worker: a whole head within the
  // size limit, or more than the limit, whole or not, which is marked to be
  // answered so.
  bool readyToServe(Connection& c) const;
  void wait(std::unique_ptr<Connection> conn, bool fresh);
  void setDeadline(Waiting& w, Clock::time_point at);
  void dispatch(int fd);
  bool dropOldest();
  void drop(int fd);
  void takeReturned();
  int msUntilNextDeadline() const;

  const int listener_;
  const ServerOptions options_;
  const ReadyFn ready_;
  const size_t maxWaiting_;
  int epoll_ = -1;
  int wake_ = -1;

  // Only run()'s thread touches these.
  std::unordered_map<int, Waiting> waiting_;
  std::multimap<Clock::time_point, int> deadlines_;

  Mutex mu_;
  std::vector<std::unique_ptr<Connection>> returned_ GUARDED_BY(mu_);
  bool stopped_ GUARDED_BY(mu_) = false;
};

}  // namespace pemberlox
