/*
 * Checks the arithmetic behind a turned text: an angle drawn in tenths of a degree becomes a float
 * of degrees, then a whole-number escapement, and separately a label. The two results can differ,
 * because the escapement is cut from the float's exact product with ten while the label states the
 * drawn tenths. Sample rows come first, then sweeps over the 3600 angles, then separators, marker
 * bounds and the random draw.
 */
#include "angle_arithmetic.h"
#include "runtime/random.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr runtime::NumberFormat kFullStop{'.', ','};
constexpr runtime::NumberFormat kComma{',', '.'};

std::int32_t EscapementOf(std::int32_t A) {
    return DegreesToEscapement(AngleToDegrees(A));
}

struct PressCase {
    std::int32_t angle;
    std::int32_t escapement;
    const char* label; // without the degree sign
};

// googletest finds this by the argument's namespace and uses it to name the row in failure
// messages.
void PrintTo(const PressCase& c, std::ostream* os) {
    *os << "A=" << c.angle;
}

class EscapementAndLabel : public testing::TestWithParam<PressCase> {};

TEST_P(EscapementAndLabel, FollowFromOneDraw) {
    const PressCase& c = GetParam();
    EXPECT_EQ(EscapementOf(c.angle), c.escapement);
    EXPECT_EQ(FormatAngleLabel(c.angle, kFullStop), std::string(c.label) + "\xB0");
}

// Multiples of 5 keep their value; 7 gives 6 because 0.7f is about 0.69999999, while 1 stays 1
// because 0.1f lies just above 0.1.
INSTANTIATE_TEST_SUITE_P(Angles, EscapementAndLabel,
                         testing::Values(PressCase{0, 0, "0.0"}, PressCase{1, 1, "0.1"},
                                         PressCase{5, 5, "0.5"}, PressCase{7, 6, "0.7"},
                                         PressCase{9, 8, "0.9"}, PressCase{10, 10, "1.0"},
                                         PressCase{99, 98, "9.9"}, PressCase{100, 100, "10.0"},
                                         PressCase{450, 450, "45.0"}, PressCase{900, 900, "90.0"},
                                         PressCase{3598, 3597, "359.8"},
                                         PressCase{3599, 3598, "359.9"}));

TEST(Escapement, IsOneTenthLowExactlyWhereTheFloatLiesBelowTheAngle) {
    int lowered = 0;
    std::vector<int> loweredPerBlock(10, 0);
    for (std::int32_t A = 0; A < 3600; ++A) {
        const std::int32_t e = EscapementOf(A);
        // Widening the float to long double is exact, so the comparison sees on which side of the
        // true angle it was rounded.
        const bool floatBelow = static_cast<long double>(AngleToDegrees(A)) < A / 10.0L;
        ASSERT_EQ(e, floatBelow ? A - 1 : A) << "A = " << A;
        ASSERT_NE(e, 3599);
        if (A % 5 == 0) {
            ASSERT_EQ(e, A) << "a multiple of 5 is exact in a float: A = " << A;
        }
        if (e == A - 1) {
            ++lowered;
            // Ten blocks of 360 angles show where a change shifts the count; 142 + 9 * 144 gives
            // the 1438 below.
            ++loweredPerBlock[A / 360];
        }
    }
    EXPECT_EQ(lowered, 1438);
    EXPECT_EQ(loweredPerBlock[0], 142);
    for (int block = 1; block < 10; ++block) {
        EXPECT_EQ(loweredPerBlock[block], 144) << "block " << block;
    }
}

TEST(Escapement, ComesFromTheExactProductNotAFloatOne) {
    // 0.7f times ten is about 6.9999999, nearer to 7 than to the next float below, so a float
    // product would hide the shortfall.
    const float d = AngleToDegrees(7);
    // The product rounded to a float is 7 again; held exactly it lies below 7.
    EXPECT_EQ(static_cast<std::int32_t>(d * 10.0f), 7);
    EXPECT_EQ(DegreesToEscapement(d), 6);
}

TEST(Escapement, TruncatesTowardZeroAndSaturatesOutsideItsRange) {
    // -7.5 becomes -7, where rounding down would give -8. A plain cast of the next three values to
    // an integer would be undefined.
    EXPECT_EQ(DegreesToEscapement(-0.75f), -7);
    EXPECT_EQ(DegreesToEscapement(1e30f), INT32_MAX);
    EXPECT_EQ(DegreesToEscapement(-1e30f), INT32_MIN);
    EXPECT_EQ(DegreesToEscapement(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(Label, StatesTheAngleExactlyForEveryDraw) {
    for (std::int32_t A = 0; A < 3600; ++A) {
        const std::string expected = std::to_string(A / 10) + "." + std::to_string(A % 10) + "\xB0";
        ASSERT_EQ(FormatAngleLabel(A, kFullStop), expected);
        ASSERT_GE(expected.size(), 4u);
        ASSERT_LE(expected.size(), 6u);
    }
}

TEST(Label, UsesTheLocaleDecimalSeparator) {
    EXPECT_EQ(FormatAngleLabel(7, kComma), "0,7\xB0");
    EXPECT_EQ(FormatAngleLabel(3599, kComma), "359,9\xB0");

    // Needs the German locale installed; the fallback separator is a full stop and would fail both
    // checks.
    const runtime::NumberFormat german = runtime::NumberFormatForLocale("de_DE.UTF-8");
    EXPECT_EQ(FormatAngleLabel(7, german), "0,7\xB0");
    EXPECT_EQ(FormatAngleLabel(3599, german), "359,9\xB0");
}

TEST(Label, EndsInTheSingleByteDegreeSign) {
    const AnsiString label = FormatAngleLabel(1234, kFullStop);
    // Five characters for 123.4 and one byte for the sign; UTF-8 would take two bytes for it.
    ASSERT_EQ(label.size(), 6u);
    EXPECT_EQ(static_cast<unsigned char>(label.back()), 0xB0);
}

TEST(MarkerRect, IsTheTwoByTwoBlockEndingAtThePoint) {
    EXPECT_EQ(MarkerRect(0, 0), (MarkerBounds{-1, -1, 1, 1}));
    EXPECT_EQ(MarkerRect(10, 20), (MarkerBounds{9, 19, 11, 21}));
    EXPECT_EQ(MarkerRect(-5, 7), (MarkerBounds{-6, 6, -4, 8}));
}

TEST(RandomAngle, IsInRangeAndRepeatsFromTheInitialState) {
    runtime::ResetRandomGenerator();
    std::vector<std::int32_t> first;
    for (int i = 0; i < 1000; ++i) {
        first.push_back(RandomAngle());
        ASSERT_GE(first.back(), 0);
        ASSERT_LT(first.back(), 3600);
    }
    // Without this second reset the draws would continue the first sequence instead of repeating
    // it.
    runtime::ResetRandomGenerator();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(RandomAngle(), first[i]) << "draw " << i;
    }
}

} // namespace
