// QuitSignal: the one-shot signal that ends a run. It is raised at most once
// (by the quit endpoint, the window or a termination signal) and any number of
// threads may wait for it. Every member is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pemberlox {

class QuitSignal {
 public:
  QuitSignal() = default;
  QuitSignal(const QuitSignal&) = delete;
  QuitSignal& operator=(const QuitSignal&) = delete;
  // Waits for a raise armed by raiseAfter that has not fired yet.
  ~QuitSignal();

  // Raises the signal and wakes every waiter; true only the first time.
  bool raise();
  // Arms one raise `delay` from now on a short background task; true only for
  // the call that armed it, so a repeated quit request changes nothing.
  bool raiseAfter(std::chrono::milliseconds delay);

  bool raised() const;
  void wait() const;
  // True when the signal was raised within `timeout`.
  bool waitFor(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  bool raised_ = false;  // guarded by mu_
  bool armed_ = false;   // guarded by mu_
  std::thread timer_;    // set once, under mu_, by the arming raiseAfter
};

}  // namespace pemberlox
