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
  std::unique_lock lock(mu_);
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
  lock.unlock();
  ready_.notify_one();
}

void RequestWorkers::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    ready_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    --idle_;
    if (closed_) return;
    std::unique_ptr<Connection> conn = std::move(queue_.front());
    queue_.pop_front();
    const int fd = conn->fd;
    serving_.insert(fd);
    lock.unlock();
    serve_(std::move(conn));
    lock.lock();
    // The connection is closed or back with the accept loop by now; either
    // way closeAll() no longer needs to reach it from here.
    serving_.erase(fd);
  }
}

void RequestWorkers::closeAll() {
  std::deque<std::unique_ptr<Connection>> dropped;
  {
    std::lock_guard lock(mu_);
    closed_ = true;
    dropped.swap(queue_);
    for (int fd : serving_) ::shutdown(fd, SHUT_RDWR);
  }
  ready_.notify_all();
}

void RequestWorkers::join() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace pemberlox
