#include "base/context.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace pemberlox {

// Cancellation flows from parent to children: a parent keeps weak links to its
// children and cancels them in turn, so a child never has to poll its parents.
struct Context::State {
  std::mutex mu;
  std::condition_variable cv;
  bool cancelled = false;
  std::optional<Clock::time_point> deadline;  // already the minimum with the parent's
  std::vector<std::weak_ptr<State>> children;

  void cancel() {
    std::vector<std::weak_ptr<State>> kids;
    {
      std::lock_guard lock(mu);
      if (cancelled) return;
      cancelled = true;
      kids.swap(children);
    }
    cv.notify_all();
    for (auto& w : kids)
      if (auto k = w.lock()) k->cancel();
  }
};

Context Context::background() {
  return Context(std::make_shared<State>());
}

Context Context::withCancel() const {
  auto child = std::make_shared<State>();
  std::unique_lock lock(s_->mu);
  child->deadline = s_->deadline;
  if (s_->cancelled) {
    child->cancelled = true;
  } else {
    // Drop links to children that are gone, so a long-lived parent stays small.
    std::erase_if(s_->children, [](auto& w) { return w.expired(); });
    s_->children.push_back(child);
  }
  return Context(child);
}

Context Context::withDeadline(Clock::time_point deadline) const {
  Context c = withCancel();
  std::lock_guard lock(c.s_->mu);
  if (!c.s_->deadline || deadline < *c.s_->deadline) c.s_->deadline = deadline;
  return c;
}

Context Context::withTimeout(Clock::duration timeout) const {
  return withDeadline(Clock::now() + timeout);
}

void Context::cancel() const {
  s_->cancel();
}

bool Context::done() const {
  std::lock_guard lock(s_->mu);
  return s_->cancelled || (s_->deadline && Clock::now() >= *s_->deadline);
}

std::optional<Context::Clock::time_point> Context::deadline() const {
  std::lock_guard lock(s_->mu);
  return s_->deadline;
}

std::optional<Context::Clock::duration> Context::remaining() const {
  auto d = deadline();
  if (!d) return std::nullopt;
  return std::max(Clock::duration::zero(), *d - Clock::now());
}

Error Context::err() const {
  std::lock_guard lock(s_->mu);
  return Error(s_->cancelled ? "context canceled" : "context deadline exceeded");
}

bool Context::sleepFor(Clock::duration d) const {
  std::unique_lock lock(s_->mu);
  auto until = Clock::now() + d;
  if (s_->deadline && *s_->deadline < until) until = *s_->deadline;
  s_->cv.wait_until(lock, until, [&] { return s_->cancelled; });
  return s_->cancelled || (s_->deadline && Clock::now() >= *s_->deadline);
}

}  // namespace pemberlox
