#include "api/quit_signal.h"

#include <system_error>

namespace pemberlox {

QuitSignal::~QuitSignal() {
  // No other thread touches the signal any more, except the timer itself,
  // which never touches timer_.
  if (timer_.joinable()) timer_.join();
}

bool QuitSignal::raise() {
  MutexLock lock(mu_);
  if (raised_) return false;
  raised_ = true;
  raisedCv_.signalAll(mu_);
  return true;
}

bool QuitSignal::raiseAfter(std::chrono::milliseconds delay) {
  {
    MutexLock lock(mu_);
    if (armed_) return false;
    armed_ = true;
    try {
      timer_ = std::thread([this, delay] {
        std::this_thread::sleep_for(delay);
        raise();
      });
      return true;
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch)
      // No thread to be had: quitting now beats not quitting at all.
    }
  }
  raise();
  return true;
}

bool QuitSignal::raised() const {
  MutexLock lock(mu_);
  return raised_;
}

void QuitSignal::wait() const {
  MutexLock lock(mu_);
  while (!raised_) raisedCv_.wait(mu_);
}

bool QuitSignal::waitFor(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  MutexLock lock(mu_);
  while (!raised_) {
    if (!raisedCv_.waitUntil(mu_, deadline)) return raised_;
  }
  return true;
}

}  // namespace pemberlox
