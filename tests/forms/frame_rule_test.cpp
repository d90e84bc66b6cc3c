// The frame rule that every backend and the class library share.
#include "forms/frame_rule.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(FrameRuleTest, ClientAreaIsTheOuterBoundsLessTheFrame) {
    constexpr RECT kFrame{8, 31, 8, 8};
    struct Case {
        const char* name;
        RECT outer;
        ClientArea area;
        SIZE size;
    };
    // With this frame a client area is 16 narrower and 39 lower than its bounds: 246 to 681 is 435
    // wide, less 16 is 419. ClientAreaIn keeps negative extents as they come out, while
    // ClientSizeIn holds each side between 0 and 2147483647. The widest case spans 4294967295, so
    // the area's width must be worked out in more than 32 bits to give 4294967279.
    const Case cases[] = {
        {"inside its frame", {246, 196, 681, 496}, {254, 227, 419, 261}, {419, 261}},
        {"no bigger than the frame", {0, 0, 16, 39}, {8, 31, 0, 0}, {0, 0}},
        {"smaller than the frame", {0, 0, 10, 10}, {8, 31, -6, -29}, {0, 0}},
        {"inverted", {50, 50, 10, 10}, {58, 81, -56, -79}, {0, 0}},
        {"as wide as bounds go",
         {-2147483647 - 1, 0, 2147483647, 100},
         {-2147483640, 31, 4294967279, 61},
         {2147483647, 61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClientAreaIn(c.outer, kFrame), c.area);
        const SIZE size = ClientSizeIn(c.outer, kFrame);
        EXPECT_EQ(size.cx, c.size.cx);
        EXPECT_EQ(size.cy, c.size.cy);
    }
}

TEST(FrameRuleTest, OuterSizeIsTheClientSizeWithTheFrameAround) {
    constexpr RECT kFrame{8, 31, 8, 8};
    const SIZE outer = OuterSizeFor(419, 261, kFrame);
    EXPECT_EQ(outer.cx, 435);
    EXPECT_EQ(outer.cy, 300);
    // 2147483647 plus the frame's 16 would overflow a LONG, so the width stops at the largest
    // value, while the height is still the plain sum 0 + 31 + 8.
    const SIZE huge = OuterSizeFor(2147483647, 0, kFrame);
    EXPECT_EQ(huge.cx, 2147483647) << "held, not wrapped";
    EXPECT_EQ(huge.cy, 39);
    const SIZE unframed = OuterSizeFor(75, 25, RECT{0, 0, 0, 0});
    EXPECT_EQ(unframed.cx, 75);
    EXPECT_EQ(unframed.cy, 25);
}

} // namespace
} // namespace forms
