// QuitSignal: the one-shot signal that ends a run. It is raised at most once
// (by the quit endpoint, the window or a termination signal) and any number of
// threads may wait for it. Every member is thread-safe; one lock, mu_, guards
// its state.
#pragma once

#include <chrono>
#include <thread>

#include "base/mutex.h"

namespace pemberlox {

class QuitSignal {
 public:
  QuitSignal() = default;
  QuitSignal(const QuitSignal&) = delete;
  QuitSignal& operator=(const QuitSignal&) = delete;
  // Waits for a raise armed by raiseAfter that has not fired yet.
  ~QuitSignal();

  // Raises the signal and wakes every waiter; true only the first time.
  bool raise() EXCLUDES(mu_);
  // Arms one raise `delay` from now on a short background task; true only for
  // the call that armed it, so a repeated quit request changes nothing.
  bool raiseAfter(std::chrono::milliseconds delay) EXCLUDES(mu_);

  bool raised() const EXCLUDES(mu_);
  void wait() const EXCLUDES(mu_);
  // True when the signal was raised within `timeout`.
  bool waitFor(std::chrono::milliseconds timeout) const EXCLUDES(mu_);

 private:
  mutable Mutex mu_;
  mutable CondVar raisedCv_;
  bool raised_ GUARDED_BY(mu_) = false;
  bool armed_ GUARDED_BY(mu_) = false;
  std::thread timer_ GUARDED_BY(mu_);  // set once, by the arming raiseAfter
};

}  // namespace pemberlox
