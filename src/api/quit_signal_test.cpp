#include "api/quit_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pemberlox {
namespace {

using std::chrono::milliseconds;

TEST(QuitSignalTest, RaisedOnceWakesEveryWaiter) {
  QuitSignal q;
  EXPECT_FALSE(q.raised());
  // Nothing has raised the signal yet, so this wait must run out.
  EXPECT_FALSE(q.waitFor(milliseconds(20)));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      q.wait();
      ++woken;
    });
  }
  EXPECT_TRUE(q.raise());
  EXPECT_FALSE(q.raise());
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken, 3);
  EXPECT_TRUE(q.raised());
  // A zero timeout still succeeds, because the flag is tested before any waiting.
  EXPECT_TRUE(q.waitFor(milliseconds(0)));
}

TEST(QuitSignalTest, RaiseAfterArmsOnce) {
  QuitSignal q;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(q.raiseAfter(milliseconds(100)));
  EXPECT_FALSE(q.raiseAfter(milliseconds(0)));  // would raise at once if it armed again
  ASSERT_TRUE(q.waitFor(milliseconds(5000)));
  // The start time was taken before arming, so the measured span cannot be shorter than the delay.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, milliseconds(100));
  // The timer has already used up the single raise.
  EXPECT_FALSE(q.raise());
}

TEST(QuitSignalTest, DestroyedWhileArmed) {
  // The pending raise must not outlive the signal: destroying an armed
  // signal waits for the raise to fire rather than leaving it to fire into
  // freed memory later.
  const auto t0 = std::chrono::steady_clock::now();
  {
    QuitSignal q;
    ASSERT_TRUE(q.raiseAfter(milliseconds(100)));
  }
  EXPECT_GE(std::chrono::steady_clock::now() - t0, milliseconds(100));
}

}  // namespace
}  // namespace pemberlox
