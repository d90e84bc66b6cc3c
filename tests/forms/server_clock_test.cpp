// The widening of 32-bit event timestamps that every backend's double clicks
// rely on.
#include "forms/server_clock.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(ServerClockTest, KeepsGrowingAcrossTheWrap) {
    ServerClock clock;
    EXPECT_EQ(clock.Widen(1000), 1000u);
    EXPECT_EQ(clock.Widen(999), 999u) << "a slightly earlier stamp is no wrap";
    EXPECT_EQ(clock.Widen(0xFFFFFF00u), 0xFFFFFF00u);
    EXPECT_EQ(clock.Widen(0x10u), 0x100000010u);
    EXPECT_EQ(clock.Widen(0xFFFFFFF0u), 0xFFFFFFF0u) << "a late stamp from before the wrap";
    EXPECT_EQ(clock.Widen(0x20u), 0x100000020u);
}

} // namespace
} // namespace forms
