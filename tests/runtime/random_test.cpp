#include "runtime/random.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// Every test starts from the generator's initial state and leaves it there.
class RandomTest : public testing::Test {
protected:
    void SetUp() override { runtime::ResetRandomGenerator(); }
    void TearDown() override { runtime::ResetRandomGenerator(); }
};

// The bounded draw as the raw generator defines it: outputs at or above the
// largest multiple of the range are rejected, the rest taken modulo it.
std::int32_t ReferenceDraw(std::mt19937& raw, std::uint32_t range) {
    const std::uint64_t outputs = std::uint64_t{1} << 32;
    const std::uint64_t limit = outputs - outputs % range;
    std::uint64_t value = raw();
    while (value >= limit) {
        value = raw();
    }
    return static_cast<std::int32_t>(value % range);
}

TEST_F(RandomTest, FirstDrawsFollowTheDefaultSeededGenerator) {
    std::mt19937 raw; // seed 5489
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Random(3600), ReferenceDraw(raw, 3600)) << "draw " << i;
    }
}

// std::mt19937 is fully specified by the standard, so these are the first
// angles of every run with every standard library.
TEST_F(RandomTest, FirstAnglesAreFixed) {
    const std::int32_t expected[] = {812, 1302, 3134, 185, 604};
    for (std::int32_t angle : expected) {
        EXPECT_EQ(Random(3600), angle);
    }
}

TEST_F(RandomTest, DrawsStayInRangeAndReachEveryValue) {
    for (std::int32_t range : {1, 2, 3, 7, 3600}) {
        std::vector<int> seen(static_cast<std::size_t>(range));
        for (int i = 0; i < range * 50; ++i) {
            const std::int32_t value = Random(range);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, range);
            ++seen[static_cast<std::size_t>(value)];
        }
        for (int count : seen) {
            EXPECT_GT(count, 0) << "range " << range;
        }
    }
}

// Only the incomplete last block of outputs is rejected: for 3 just the one
// output 2^32 - 1, for 3600 the top 1696; a power of two rejects nothing.
TEST(RandomRejectionLimit, IsTheLargestMultipleOfTheRangeUpTo2To32) {
    EXPECT_EQ(runtime::RandomRejectionLimit(3), 4294967295u);
    EXPECT_EQ(runtime::RandomRejectionLimit(3600), 4294967296u - 1696u);
    EXPECT_EQ(runtime::RandomRejectionLimit(3600) % 3600, 0u);
    EXPECT_EQ(runtime::RandomRejectionLimit(1), 4294967296u);
    EXPECT_EQ(runtime::RandomRejectionLimit(1u << 31), 4294967296u);
    EXPECT_EQ(runtime::RandomRejectionLimit(0x60000000u), 0xC0000000u);
    EXPECT_EQ(runtime::RandomRejectionLimit(0x7FFFFFFFu), 0xFFFFFFFEu);
}

// For a range that does not divide 2^32, outputs in the incomplete last block
// must be rejected, or the low values would come up slightly more often.
TEST_F(RandomTest, RejectsOutputsAboveTheLargestMultipleOfTheRange) {
    constexpr std::uint32_t range = 0x60000000u; // two whole blocks fit into 2^32
    const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
    std::mt19937 raw;
    int rejected = 0;
    for (int i = 0; i < 1000; ++i) {
        std::mt19937 probe = raw;
        if (probe() >= limit) {
            ++rejected;
        }
        ASSERT_EQ(Random(static_cast<std::int32_t>(range)), ReferenceDraw(raw, range));
    }
    // A quarter of all outputs lie above the limit for this range, so the
    // sequence above has really gone through the rejection path.
    EXPECT_GT(rejected, 100);
    // After the same draws the generator is where the reference is.
    EXPECT_EQ(Random(3), ReferenceDraw(raw, 3));
}

TEST_F(RandomTest, RangeOfZeroOrLessGivesZeroAndDoesNotAdvance) {
    for (std::int32_t range : {0, -1, -3600, INT32_MIN}) {
        EXPECT_EQ(Random(range), 0);
    }
    std::mt19937 raw;
    EXPECT_EQ(Random(3600), ReferenceDraw(raw, 3600));
}

TEST_F(RandomTest, RangeOfOneAlwaysGivesZeroButAdvances) {
    EXPECT_EQ(Random(1), 0);
    std::mt19937 raw;
    raw.discard(1);
    EXPECT_EQ(Random(3600), ReferenceDraw(raw, 3600));
}

TEST_F(RandomTest, LargestRangeIsUniformByRejection) {
    std::mt19937 raw;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(Random(INT32_MAX), ReferenceDraw(raw, INT32_MAX));
    }
}

TEST_F(RandomTest, ResetRestartsTheSequence) {
    std::vector<std::int32_t> first;
    for (int i = 0; i < 20; ++i) {
        first.push_back(Random(3600));
    }
    runtime::ResetRandomGenerator();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Random(3600), first[static_cast<std::size_t>(i)]) << "draw " << i;
    }
}

} // namespace
