/*
 * Keeps two flags under one mutex: one says the signal is raised, the other that a delayed raise
 * was claimed. The timer thread ends in the same raise() as a direct call, so whichever comes
 * first wins.
 */
#include "api/quit_signal.h"

#include <system_error>

namespace pemberlox {

QuitSignal::~QuitSignal() {
  // Destroying a thread that is still joinable would end the program.
  if (timer_.joinable()) timer_.join();
}

bool QuitSignal::raise() {
  {
    std::lock_guard lock(mu_);
    if (raised_) return false;
    raised_ = true;
  }
  cv_.notify_all();
  return true;
}

bool QuitSignal::raiseAfter(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mu_);
    if (armed_) return false;
    armed_ = true;
    try {
      timer_ = std::thread([this, delay] {
        std::this_thread::sleep_for(delay);
        raise();
      });
      return true;
    } catch (const std::system_error&) {
      // No thread to be had: quitting now beats not quitting at all.
    }
  }
  // Called after the lock is released, because raise() takes the same non-recursive mutex.
  raise();
  return true;
}

bool QuitSignal::raised() const {
  std::lock_guard lock(mu_);
  return raised_;
}

void QuitSignal::wait() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return raised_; });
}

bool QuitSignal::waitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [this] { return raised_; });
}

}  // namespace pemberlox
