// Mutex and MutexLock: std::mutex and std::lock_guard with the marks of
// base/thread_annotations.h, so that clang checks that what a lock guards is
// only touched with the lock held. Same cost and behaviour as the standard
// types; a Mutex is not recursive. Thread-safe as std::mutex is.
#pragma once

#include <mutex>

#include "base/thread_annotations.h"

namespace pemberlox {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mu_.lock(); }
  void unlock() RELEASE() { mu_.unlock(); }

 private:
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

}  // namespace pemberlox
