// Mutex, MutexLock and CondVar: std::mutex, std::lock_guard and
// std::condition_variable with the marks of base/thread_annotations.h, so
// that clang checks that what a lock guards is only touched with it held.
// Same cost and behaviour as the standard types; a Mutex is not recursive.
// Thread-safe as the standard types are.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

namespace pemberlox {

class CondVar;

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds the mutex from construction to destruction.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mu) ACQUIRE(mu) : mu_(mu) { mu_.lock(); }
  ~MutexLock() RELEASE() { mu_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mu_;
};

// A condition variable used with one Mutex, which every call names and the
// caller holds. Waits may wake without a signal, so a waiter tests its
// condition in a loop (`while (!ready_) cv_.wait(mu_);`), which keeps the
// guarded reads in the caller, where the analysis sees the lock. Signals are
// given with the mutex held too: a waiter that sees the change cannot then
// return and destroy the CondVar while the signal is still being given.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases `mu` while waiting and holds it again on return.
  void wait(Mutex& mu) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu.mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // The same with a time limit; false when it passed without a wake-up.
  template <class Rep, class Period>
  bool waitFor(Mutex& mu, std::chrono::duration<Rep, Period> timeout) REQUIRES(mu) {
    return waitUntil(mu, std::chrono::steady_clock::now() + timeout);
  }
  template <class Clock, class Duration>
  bool waitUntil(Mutex& mu, std::chrono::time_point<Clock, Duration> deadline) REQUIRES(mu) {
    std::unique_lock<std::mutex> lock(mu.mu_, std::adopt_lock);
    const std::cv_status woke = cv_.wait_until(lock, deadline);
    lock.release();
    return woke == std::cv_status::no_timeout;
  }

  // Wakes one waiter, or all of them.
  void signal(Mutex& mu) REQUIRES(mu) {
    (void)mu;
    cv_.notify_one();
  }
  void signalAll(Mutex& mu) REQUIRES(mu) {
    (void)mu;
    cv_.notify_all();
  }

 private:
  std::condition_variable cv_;
};

}  // namespace pemberlox
