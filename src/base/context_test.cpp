/*
 * Derives chains of contexts and checks how they end: by a cancel from above, by a deadline, or by
 * a cancel arriving while another thread sleeps. The tests run on the real clock, so their time
 * limits lie far apart.
 */
#include "base/context.h"

#include <thread>

#include <gtest/gtest.h>

namespace pemberlox {
namespace {

using namespace std::chrono_literals;

TEST(Context, CancelReachesEveryDescendantButNotTheParent) {
  Context root = Context::background();
  Context job = root.withCancel();
  Context site = job.withTimeout(1h);
  Context request = site.withCancel();
  EXPECT_FALSE(request.done());

  job.cancel();
  EXPECT_TRUE(job.done());
  EXPECT_TRUE(site.done());
  EXPECT_TRUE(request.done());
  EXPECT_FALSE(root.done());
  EXPECT_EQ(request.err().text(), "context canceled");

  // A child made from an ended context is ended from the start.
  EXPECT_TRUE(job.withCancel().done());
}

TEST(Context, DeadlineIsTheEarliestAlongTheChain) {
  Context job = Context::background().withTimeout(50ms);
  // The child asks for 1 h but keeps the parent's 50 ms, since withDeadline replaces an inherited
  // deadline only with an earlier one.
  Context site = job.withTimeout(1h);
  ASSERT_TRUE(site.deadline());
  EXPECT_EQ(*site.deadline(), *job.deadline());
  EXPECT_LE(*site.remaining(), 50ms);

  EXPECT_TRUE(site.sleepFor(5s));  // wakes at the deadline, not after 5 s
  EXPECT_TRUE(site.done());
  EXPECT_EQ(site.err().text(), "context deadline exceeded");
  EXPECT_EQ(*site.remaining(), Context::Clock::duration::zero());
  EXPECT_FALSE(Context::background().remaining());
}

TEST(Context, SleepWakesOnCancelFromAnotherThread) {
  Context c = Context::background().withCancel();
  auto start = Context::Clock::now();
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    c.cancel();
  });
  // If the cancel lands before the wait begins, the predicate already holds, so no wake-up is
  // lost.
  EXPECT_TRUE(c.sleepFor(10s));
  t.join();
  EXPECT_LT(Context::Clock::now() - start, 5s);
  EXPECT_FALSE(Context::background().sleepFor(1ms));
}

}  // namespace
}  // namespace pemberlox
