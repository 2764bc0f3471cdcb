// Context: the cancellation a caller hands down to long operations (a search
// job, a site visit, one HTTP request). It ends when its deadline passes or
// when it, or any context it was derived from, is cancelled. Copies share the
// same state; every member may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "base/error.h"

namespace pemberlox {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that never ends by itself.
  static Context background();

  // A child that also ends at `deadline` (or at the parent's, if earlier).
  Context withDeadline(Clock::time_point deadline) const;
  Context withTimeout(Clock::duration timeout) const;
  // A child that also ends when cancel() is called on it.
  Context withCancel() const;

  // Ends this context and every context derived from it. Idempotent.
  void cancel() const;

  bool done() const;
  // The earliest deadline along the chain, if any.
  std::optional<Clock::time_point> deadline() const;
  // Time left before the deadline (zero when passed); nullopt without one.
  std::optional<Clock::duration> remaining() const;
  // "context canceled" or "context deadline exceeded"; only meaningful when done().
  Error err() const;

  // Sleeps until the context ends or `d` has passed; true when it ended.
  bool sleepFor(Clock::duration d) const;

  struct State;

 private:
  explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

}  // namespace pemberlox
