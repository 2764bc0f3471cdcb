// The server's connection plumbing under cpp-httplib: every accepted
// connection runs on a thread of its own (so no slow client can starve the
// others), reads through a stream that waits at most a fixed time for each
// piece of a request, and is registered so that closing the server can cut
// every open connection at once. ConnectionThreads and ConnectionSet are
// thread-safe; a ConnectionStream belongs to its connection's thread.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <thread>

namespace pemberlox {

// A task queue for httplib::Server that starts a thread per connection and
// joins them all on shutdown. Finished threads are joined as new ones start.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  ~ConnectionThreads() override;
  void enqueue(std::function<void()> fn) override;
  // Waits for every connection thread to end.
  void shutdown() override;

 private:
  struct Worker {
    std::thread thread;
    bool done = false;  // guarded by mu_
  };
  void reapLocked();

  std::mutex mu_;
  std::list<Worker> workers_;  // guarded by mu_
};

// The sockets of the open connections, so that close() can shut them all down
// and wake every thread waiting on one. A socket is closed only by its own
// connection thread, after remove(); shutting it down here never touches a
// descriptor number that was reused.
class ConnectionSet {
 public:
  // False once closeAll() has run: the connection must end at once.
  bool add(int fd);
  void remove(int fd);
  // Shuts down every registered socket and refuses new ones.
  void closeAll();

 private:
  std::mutex mu_;
  std::set<int> fds_;    // guarded by mu_
  bool closed_ = false;  // guarded by mu_
};

// A connected socket as httplib's request parser reads and writes it. Every
// wait for incoming bytes is limited to `readTimeout`; writes wait as long as
// the peer needs (closing the server cuts them short).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, std::chrono::milliseconds readTimeout);

  // Waits up to the read time limit for the first byte of the next request.
  bool waitForRequest() const;

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  static constexpr size_t kBufferSize = 4096;

  bool waitFor(short events, int timeoutMs) const;

  int fd_;
  int readTimeoutMs_;
  char buf_[kBufferSize];
  size_t pos_ = 0;
  size_t len_ = 0;
};

// Asks that the connection being served on the calling thread be closed once
// its current answer is written (used when a request body could not be read,
// so the stream no longer lines up with request boundaries).
void closeConnectionAfterAnswer();
// Clears the request and tells whether it was made, for the connection loop.
bool takeCloseRequest();

}  // namespace pemberlox
