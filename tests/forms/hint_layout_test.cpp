/*
 * Checks the two pure steps behind a hint's popup, without a window or a clock. The first cuts a
 * text into lines at its breaks, up to a limit the caller may give. The second places a popup of a
 * known size near the pointer and within a screen rectangle. Both are driven by tables, each row
 * becoming a test named after it.
 */
#include "forms/hint_placement.h"
#include "forms/hint_text.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Lines = std::vector<std::string_view>;

// text and lines are views that own nothing, which is fine here because they point into string
// literals.
struct SplitCase {
    const char* name;
    std::string_view text;
    Lines lines;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitHintLines : public testing::TestWithParam<SplitCase> {};

// A break ends a line rather than separating two, so "a\r" is one line and "\r\n\r\n" is two empty
// ones. CR directly followed by LF counts once; LF followed by CR counts twice.
TEST_P(SplitHintLines, EachBreakEndsALineAndIsNotPartOfIt) {
    EXPECT_EQ(forms::SplitHintLines(GetParam().text), GetParam().lines);
}

using namespace std::string_view_literals;

// The row with a zero byte needs the sv literals: built from a plain char pointer, the view would
// end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitHintLines,
    testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"OneLine", "ein Hint", {"ein Hint"}},
        SplitCase{"Cr", "Dies ist ein \rzweizeiliger Hint", {"Dies ist ein ", "zweizeiliger Hint"}},
        SplitCase{"TwoCrs",
                  "Dies ist \rausch ein \rmehrzeiliger Hint",
                  {"Dies ist ", "ausch ein ", "mehrzeiliger Hint"}},
        SplitCase{"CrLfIsOneBreak", "a\r\nb", {"a", "b"}}, SplitCase{"LoneLf", "a\nb", {"a", "b"}},
        SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"TrailingBreakAddsNoLine", "a\r", {"a"}},
        SplitCase{"LeadingBreak", "\ra", {"", "a"}}, SplitCase{"OnlyBreaks", "\r\n\r\n", {"", ""}},
        SplitCase{"OtherBytesStay", "a\0b\x80@\tc"sv, {"a\0b\x80@\tc"sv}}),
    [](const testing::TestParamInfo<SplitCase>& param) { return std::string(param.param.name); });

// The limit caps the result even for 100000 breaks, and a limit of 0 gives no lines at all.
TEST(SplitHintLines, GivesAtMostTheLinesAskedFor) {
    const std::string many(100000, '\r');
    EXPECT_EQ(forms::SplitHintLines(many, 3).size(), 3u);
    EXPECT_EQ(forms::SplitHintLines("a\rb", 0).size(), 0u);
}

struct PlaceCase {
    const char* name;
    POINT pointer;
    SIZE size;
    RECT expected;
};

void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

class PlaceHint : public testing::TestWithParam<PlaceCase> {};

constexpr RECT kScreen{0, 0, 800, 600};

TEST_P(PlaceHint, BelowAndRightOfThePointerAndOnTheScreen) {
    const PlaceCase& c = GetParam();
    const RECT r = forms::PlaceHint(c.size, c.pointer, kScreen);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// The popup starts 20 below the pointer. At y 580 it would span 600 to 640, so it goes above
// instead, 540 to 580. Sideways it just shifts: from 750 to 680, as 800 - 120. With the pointer at
// y 5000 neither place is on the screen, so it is held at 560 to 600. The last row makes sure that
// INT_MAX + 120 does not wrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceHint,
    testing::Values(
        PlaceCase{"Free", {100, 100}, {120, 40}, {100, 120, 220, 160}},
        PlaceCase{"FitsExactly", {680, 540}, {120, 40}, {680, 560, 800, 600}},
        PlaceCase{"RightEdgeMovesLeft", {750, 100}, {120, 40}, {680, 120, 800, 160}},
        PlaceCase{"BottomEdgeGoesAboveThePointer", {100, 580}, {120, 40}, {100, 540, 220, 580}},
        PlaceCase{"Corner", {799, 599}, {120, 40}, {680, 559, 800, 599}},
        PlaceCase{"PointerOffTheScreen", {-50, 5000}, {120, 40}, {0, 560, 120, 600}},
        PlaceCase{"AsLargeAsTheScreen", {400, 300}, {800, 600}, {0, 0, 800, 600}},
        PlaceCase{"ExtremePointer", {INT_MAX, INT_MIN}, {120, 40}, {680, 0, 800, 40}}),
    [](const testing::TestParamInfo<PlaceCase>& param) { return std::string(param.param.name); });

} // namespace
