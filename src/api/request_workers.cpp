#include "api/request_workers.h"

#include <sys/socket.h>

#include <system_error>
#include <utility>

namespace pemberlox {

RequestWorkers::RequestWorkers(size_t maxWorkers, ServeFn serve)
    : maxWorkers_(maxWorkers == 0 ? 1 : maxWorkers), serve_(std::move(serve)) {}

RequestWorkers::~RequestWorkers() {
  closeAll();
  join();
}

void RequestWorkers::submit(std::unique_ptr<Connection> conn) {
  MutexLock lock(mu_);
  if (closed_) return;  // the connection closes as it goes out of scope
  queue_.push_back(std::move(conn));
  if (idle_ == 0 && threads_.size() < maxWorkers_) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // No thread to be had now: the request waits for a running worker.
      if (threads_.empty()) queue_.clear();
    }
  }
  ready_.signal(mu_);
}

void RequestWorkers::run() {
  mu_.lock();
  for (;;) {
    ++idle_;
    while (!closed_ && queue_.empty()) ready_.wait(mu_);
    --idle_;
    if (closed_) break;
    std::unique_ptr<Connection> conn = std::move(queue_.front());
    queue_.pop_front();
    const int fd = conn->fd;
    serving_.insert(fd);
    mu_.unlock();
    serve_(std::move(conn));
    mu_.lock();
    // The connection is closed or back with the accept loop by now; either
    // way closeAll() no longer needs to reach it from here.
    serving_.erase(fd);
  }
  mu_.unlock();
}

void RequestWorkers::closeAll() {
  std::deque<std::unique_ptr<Connection>> dropped;
  MutexLock lock(mu_);
  closed_ = true;
  dropped.swap(queue_);
  for (int fd : serving_) ::shutdown(fd, SHUT_RDWR);
  ready_.signalAll(mu_);
}

void RequestWorkers::join() {
  std::vector<std::thread> threads;
  {
    MutexLock lock(mu_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace pemberlox
