/*
 * Feeds sequences of timed presses to forms::ClickTracker and compares its answer for each press
 * with a list. A press is a double when it follows one of the same button closely enough in time
 * and place, and that pair is then used up.
 */
#include "forms/click_tracker.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Press {
    TMouseButton button;
    int x, y;
    // Unsigned, so 900 - 1000 would wrap to a huge value and not give -100; the ClockGoingBack
    // case expects no double there.
    std::uint64_t timeMs;
};

struct DoubleClickCase {
    std::string name;
    std::vector<Press> presses;
    std::vector<bool> doubles; // one per press
};

void PrintTo(const DoubleClickCase& c, std::ostream* out) {
    *out << c.name;
}

class DoubleClickRule : public testing::TestWithParam<DoubleClickCase> {};

TEST_P(DoubleClickRule, MarksOnlyTheSecondPressOfAPair) {
    // A new tracker for each case, since its answers depend on the presses before.
    forms::ClickTracker tracker;
    std::vector<bool> doubles;
    for (const Press& press : GetParam().presses) {
        doubles.push_back(tracker.Press(press.button, press.x, press.y, press.timeMs));
    }
    EXPECT_EQ(doubles, GetParam().doubles);
}

// The limits are inclusive: 500 ms passes and 501 does not, 4 pixels pass and 5 do not. Distance
// counts per axis, as (14, 6) is 4 away from (10, 10) both ways and still makes a pair. A press
// that fails to pair becomes the first of a possible new one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickRule,
    testing::Values(
        DoubleClickCase{"SameButtonSoonAndNear",
                        {{mbLeft, 10, 10, 1000}, {mbLeft, 12, 13, 1200}},
                        {false, true}},
        DoubleClickCase{
            "AtTheTimeLimit", {{mbLeft, 10, 10, 1000}, {mbLeft, 10, 10, 1500}}, {false, true}},
        DoubleClickCase{
            "AtTheDistanceLimit", {{mbRight, 10, 10, 0}, {mbRight, 14, 6, 100}}, {false, true}},
        DoubleClickCase{"MiddleButton", {{mbMiddle, 0, 0, 0}, {mbMiddle, 0, 0, 10}}, {false, true}},
        DoubleClickCase{
            "OtherButton", {{mbLeft, 10, 10, 0}, {mbRight, 10, 10, 100}}, {false, false}},
        DoubleClickCase{
            "TooLate", {{mbLeft, 10, 10, 1000}, {mbLeft, 10, 10, 1501}}, {false, false}},
        DoubleClickCase{
            "TooFarAcross", {{mbLeft, 10, 10, 0}, {mbLeft, 15, 10, 100}}, {false, false}},
        DoubleClickCase{"TooFarDown", {{mbLeft, 10, 10, 0}, {mbLeft, 10, 5, 100}}, {false, false}},
        DoubleClickCase{"ThirdPressStartsANewPair",
                        {{mbLeft, 10, 10, 0},
                         {mbLeft, 10, 10, 100},
                         {mbLeft, 10, 10, 200},
                         {mbLeft, 10, 10, 300}},
                        {false, true, false, true}},
        DoubleClickCase{"TooLatePressBecomesTheFirstOfAPair",
                        {{mbLeft, 10, 10, 0}, {mbLeft, 10, 10, 900}, {mbLeft, 10, 10, 1000}},
                        {false, false, true}},
        DoubleClickCase{"OtherButtonBetweenBreaksThePair",
                        {{mbLeft, 10, 10, 0}, {mbRight, 10, 10, 50}, {mbLeft, 10, 10, 100}},
                        {false, false, false}},
        DoubleClickCase{
            "ClockGoingBack", {{mbLeft, 10, 10, 1000}, {mbLeft, 10, 10, 900}}, {false, false}}),
    [](const testing::TestParamInfo<DoubleClickCase>& param) { return param.param.name; });

} // namespace
