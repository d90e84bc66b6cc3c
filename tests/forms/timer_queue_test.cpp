// The timer queue every backend keeps its timers in.
#include "forms/timer_queue.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace forms {
namespace {

TEST(TimerQueueTest, DueOrderThenStartOrder) {
    TimerQueue timers;
    std::vector<int> fired;
    timers.Start(30, [&] { fired.push_back(3); });
    const auto first = timers.Start(10, [&] { fired.push_back(1); });
    timers.Start(10, [&] { fired.push_back(2); });
    const auto stopped = timers.Start(20, [&] { fired.push_back(99); });
    EXPECT_GT(first, 0u);
    timers.Stop(stopped);
    // Stopping the same timer again, or an arbitrary id, must leave the other three queued.
    timers.Stop(stopped);
    timers.Stop(12345);

    EXPECT_EQ(timers.NextDueMs(), 10u);
    // At 9 the earliest timers, due at 10, are not ready. TakeDue(30) then gives one callback per
    // call: both timers at 10 in start order, then the one due at exactly 30.
    EXPECT_FALSE(timers.TakeDue(9));
    while (auto callback = timers.TakeDue(30)) {
        (*callback)();
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(timers.Empty());
    EXPECT_FALSE(timers.NextDueMs());
    EXPECT_NE(timers.Start(0, [] {}), stopped) << "ids are not reused";
}

TEST(TimerQueueTest, CallbackMayStartAndStopTimers) {
    TimerQueue timers;
    std::vector<int> fired;
    // Captured by reference: the first callback runs after the id is assigned below, so it stops
    // the second timer although both are due at 0.
    TimerQueue::TimerId victim = 0;
    timers.Start(0, [&] {
        fired.push_back(1);
        timers.Stop(victim);
        timers.Start(0, [&] { fired.push_back(3); });
    });
    victim = timers.Start(0, [&] { fired.push_back(2); });
    while (auto callback = timers.TakeDue(0)) {
        (*callback)();
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
}

TEST(TimerQueueTest, ADelayPastTheEndOfTheClockWaitsForEver) {
    constexpr std::uint64_t kLatest = std::numeric_limits<std::uint64_t>::max();
    TimerQueue timers;
    timers.StartAfter(1000, 250, [] {});
    EXPECT_EQ(timers.NextDueMs(), 1250u);
    // Plain unsigned addition would wrap kLatest - 5 + 10 to 4, ahead of the timer at 1250. The
    // due time has to stay at kLatest instead.
    timers.StartAfter(kLatest - 5, 10, [] {});
    timers.StartAfter(1000, kLatest, [] {});
    EXPECT_EQ(timers.Size(), 3u);
    ASSERT_TRUE(timers.TakeDue(1250));
    EXPECT_EQ(timers.NextDueMs(), kLatest) << "no wrap to an early due time";
}

} // namespace
} // namespace forms
