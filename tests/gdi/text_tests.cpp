// TextOutA: where the ink of a turned label lies relative to its reference
// point, alignment, background modes, and text of every byte value.

#include "gdi_test_support.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

namespace {

using gdi_test::Box;
using gdi_test::Describe;
using gdi_test::Font;
using gdi_test::MemoryDC;

constexpr int kSide = 200;
constexpr int kCentre = 100;
const std::string kLabel = "123.4\xB0";

// The ink of the label drawn at the centre of a blank context, without a
// background box.
std::optional<Box> LabelInk(LONG escapement, UINT align = TA_LEFT | TA_TOP,
                            const std::string& text = kLabel) {
    MemoryDC dc(kSide, kSide);
    Font font(Describe("Arial", -16, escapement));
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, align);
    EXPECT_TRUE(TextOutA(dc, kCentre, kCentre, text.data(), int(text.size())));
    return gdi_test::InkBox(dc, kSide, kSide);
}

class TurnedLabel : public testing::TestWithParam<LONG> {};

// The label's ink, seen from the unturned text frame: x along the baseline,
// y down from the top of the cell. Quarter turns map pixel edges exactly.
TEST_P(TurnedLabel, InkRunsAlongTheTurnedBaselineFromTheReferencePoint) {
    const LONG escapement = GetParam();
    const auto ink = LabelInk(escapement);
    ASSERT_TRUE(ink);
    const int c = escapement == 0 ? 1 : escapement == 1800 ? -1 : 0;
    const int s = escapement == 900 ? 1 : escapement == 2700 ? -1 : 0;
    int frameLeft = INT_MAX, frameRight = INT_MIN, frameTop = INT_MAX, frameBottom = INT_MIN;
    for (const int x : {ink->left, ink->right}) {
        for (const int y : {ink->top, ink->bottom}) {
            const int fx = c * (x - kCentre) - s * (y - kCentre);
            const int fy = s * (x - kCentre) + c * (y - kCentre);
            frameLeft = std::min(frameLeft, fx);
            frameRight = std::max(frameRight, fx);
            frameTop = std::min(frameTop, fy);
            frameBottom = std::max(frameBottom, fy);
        }
    }
    EXPECT_GE(frameLeft, 0); // starts at the reference point...
    EXPECT_LE(frameLeft, 3);
    EXPECT_GT(frameRight - frameLeft, 35); // ...runs the label's length along the baseline...
    EXPECT_GE(frameTop, 1);                // ...and lies inside the 18-pixel cell below it
    EXPECT_LE(frameBottom, 18);
}

// 0: right and down; 900: straight up; 1800: upside down to the left;
// 2700: straight down.
INSTANTIATE_TEST_SUITE_P(Quarters, TurnedLabel, testing::Values(0, 900, 1800, 2700));

// The direction of a long line of ink, in degrees counterclockwise: a line
// fitted through the centre of the ink of every column.
double InkDirectionDegrees(LONG escapement) {
    constexpr int kWidth = 1100;
    constexpr int kHeight = 70;
    MemoryDC dc(kWidth, kHeight);
    Font font(Describe("Arial", -16, escapement));
    SelectObject(dc, font);
    const std::string text(90, 'H');
    TextOutA(dc, 5, 30, text.data(), int(text.size()));
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int x = 0; x < kWidth; ++x) {
        double mass = 0, moment = 0;
        for (int y = 0; y < kHeight; ++y) {
            const double darkness = 255 - GetRValue(GetPixel(dc, x, y));
            mass += darkness;
            moment += darkness * y;
        }
        if (mass < 255) {
            continue;
        }
        const double cy = moment / mass;
        n += 1, sx += x, sy += cy, sxx += double(x) * x, sxy += x * cy;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -std::atan(slope) * 180 / std::numbers::pi;
}

TEST(TurnedLabel, EscapementsSixAndSevenDifferByATenthOfADegree) {
    const double six = InkDirectionDegrees(6);
    const double seven = InkDirectionDegrees(7);
    std::printf("six %.4f seven %.4f\n", six, seven);
    EXPECT_NEAR(six, 0.6, 0.02);
    EXPECT_NEAR(seven, 0.7, 0.02);
    EXPECT_NEAR(seven - six, 0.1, 0.02);
}

TEST(TurnedLabel, EscapementIsReducedModuloAFullTurn) {
    // INT_MIN = -596523 * 3600 - 848, so it turns like 3600 - 848 = 2752.
    const std::pair<LONG, LONG> same[] = {
        {3606, 6}, {-900, 2700}, {INT_MIN, 2752}, {INT_MAX, INT_MAX % 3600}};
    for (const auto& [given, reduced] : same) {
        MemoryDC a(kSide, kSide);
        MemoryDC b(kSide, kSide);
        Font fa(Describe("Arial", -16, given));
        Font fb(Describe("Arial", -16, reduced));
        SelectObject(a, fa);
        SelectObject(b, fb);
        TextOutA(a, kCentre, kCentre, kLabel.data(), int(kLabel.size()));
        TextOutA(b, kCentre, kCentre, kLabel.data(), int(kLabel.size()));
        EXPECT_EQ(gdi_test::DifferingPixels(a, b, kSide, kSide), 0) << given;
        EXPECT_TRUE(gdi_test::InkBox(a, kSide, kSide)) << given;
    }
}

TEST(TextAlign, MovesTheReferencePointOnTheUnturnedCell) {
    MemoryDC dc(10, 10);
    Font font(Describe("Arial", -16));
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, kLabel.data(), int(kLabel.size()), &size));
    const Box top = *LabelInk(0, TA_LEFT | TA_TOP);
    const Box baseline = *LabelInk(0, TA_LEFT | TA_BASELINE);
    const Box bottom = *LabelInk(0, TA_LEFT | TA_BOTTOM);
    const Box right = *LabelInk(0, TA_RIGHT | TA_TOP);
    const Box centre = *LabelInk(0, TA_CENTER | TA_TOP);
    EXPECT_EQ(top.top - baseline.top, tm.tmAscent);
    EXPECT_EQ(top.top - bottom.top, tm.tmHeight);
    EXPECT_EQ(top.left - right.left, size.cx);
    EXPECT_EQ(top.left - centre.left, size.cx / 2);
    // The digits sit on the baseline.
    EXPECT_LE(baseline.bottom, kCentre + 1);
}

TEST(TextOutA, OpaquePaintsTheTurnedCellAndTransparentDoesNot) {
    for (const LONG escapement : {0, 900, 450}) {
        MemoryDC dc(kSide, kSide);
        Font font(Describe("Arial", -16, escapement));
        SelectObject(dc, font);
        SetBkColor(dc, RGB(0, 0, 255));
        ASSERT_TRUE(TextOutA(dc, kCentre, kCentre, kLabel.data(), int(kLabel.size())));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SIZE size{};
        GetTextExtentPoint32A(dc, kLabel.data(), int(kLabel.size()), &size);
        // A point inside the cell, one pixel below its top and before its
        // first glyph's ink, turned with the cell.
        const double radians = escapement * std::numbers::pi / 1800;
        const double fx = 1.5, fy = 1.5;
        const int px = int(kCentre + fx * std::cos(radians) + fy * std::sin(radians));
        const int py = int(kCentre - fx * std::sin(radians) + fy * std::cos(radians));
        EXPECT_EQ(GetPixel(dc, px, py), RGB(0, 0, 255)) << escapement;
        if (escapement == 0) {
            const Box ink = *gdi_test::InkBox(dc, kSide, kSide);
            EXPECT_EQ(ink.left, kCentre);
            EXPECT_EQ(ink.top, kCentre);
            EXPECT_EQ(ink.Width(), size.cx);
            EXPECT_EQ(ink.Height(), tm.tmHeight);
        }
    }
    const auto transparent = LabelInk(0);
    ASSERT_TRUE(transparent);
    EXPECT_GT(transparent->top, kCentre); // the glyphs' ink starts below the cell's top
}

TEST(TextOutA, TextColourAndUnderlineAndStrikeOut) {
    LOGFONTA lf = Describe("Arial", -16);
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    MemoryDC dc(kSide, kSide);
    Font font(lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 0, 0));
    const std::string spaces = "        "; // no ink of their own: only the lines show
    ASSERT_TRUE(TextOutA(dc, 10, 10, spaces.data(), int(spaces.size())));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    EXPECT_TRUE(tm.tmUnderlined);
    EXPECT_TRUE(tm.tmStruckOut);
    int redRows = 0;
    int belowBaseline = 0;
    for (int y = 10; y < 10 + tm.tmHeight; ++y) {
        if (GetPixel(dc, 12, y) == RGB(255, 0, 0)) {
            ++redRows;
            belowBaseline += y >= 10 + tm.tmAscent ? 1 : 0;
        }
    }
    EXPECT_GE(redRows, 2);
    EXPECT_GE(belowBaseline, 1);       // the underline
    EXPECT_LT(belowBaseline, redRows); // the strike-out
}

TEST(TextOutA, EveryByteValueDrawsOrIsSkipped) {
    MemoryDC dc(kSide, kSide);
    Font font(Describe("Arial", -16, 450));
    SelectObject(dc, font);
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        all += c;
        EXPECT_TRUE(TextOutA(dc, kCentre, kCentre, &c, 1)) << byte;
        SIZE size{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, &c, 1, &size));
        EXPECT_GE(size.cx, 0);
    }
    EXPECT_TRUE(TextOutA(dc, 0, 0, all.data(), int(all.size())));
    // NUL and the control characters take no room; a letter does.
    SIZE nul{}, letter{};
    GetTextExtentPoint32A(dc, "\0", 1, &nul);
    GetTextExtentPoint32A(dc, "W", 1, &letter);
    EXPECT_EQ(nul.cx, 0);
    EXPECT_GT(letter.cx, 0);
}

TEST(TextOutA, FarAwayReferencePointsDrawNothingAndDoNotFail) {
    const POINT points[] = {
        {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, 100}, {100, INT_MAX}, {-(1 << 24), 50}};
    for (const LONG escapement : {0, 450, 1800, 3599}) {
        MemoryDC dc(kSide, kSide);
        Font font(Describe("Arial", -16, escapement));
        SelectObject(dc, font);
        for (const POINT& p : points) {
            EXPECT_TRUE(TextOutA(dc, p.x, p.y, kLabel.data(), int(kLabel.size())));
        }
        EXPECT_FALSE(gdi_test::InkBox(dc, kSide, kSide)) << escapement;
    }
}

TEST(TextOutA, ALongLineFromFarLeftShowsOnlyItsVisiblePart) {
    MemoryDC dc(kSide, 40);
    Font font(Describe("Arial", -16));
    SelectObject(dc, font);
    SIZE size{};
    const std::string text(2000, 'H');
    GetTextExtentPoint32A(dc, text.data(), int(text.size()), &size);
    // The line starts far to the left and ends inside the context.
    ASSERT_TRUE(TextOutA(dc, 100 - size.cx, 5, text.data(), int(text.size())));
    const auto ink = gdi_test::InkBox(dc, kSide, 40);
    ASSERT_TRUE(ink);
    EXPECT_LE(ink->left, 3);
    EXPECT_LE(ink->right, 100);
    EXPECT_GE(ink->right, 95);
}

TEST(TextOutA, HugeFontsDrawTheirVisiblePart) {
    // At the largest size an "l" is a bar about 400 px wide and 3000 px high
    // whose middle lies near (467, -1493) from its baseline origin. Placed
    // over the context's centre, turned or not, it covers it.
    for (const LONG escapement : {0, 450, 2000}) {
        MemoryDC dc(64, 48);
        Font font(Describe("Arial", INT_MIN, escapement));
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_BASELINE);
        const double radians = escapement * std::numbers::pi / 1800;
        const double c = std::cos(radians), s = std::sin(radians);
        const double fx = 467, fy = -1493;
        const int x = int(std::lround(32 - (c * fx + s * fy)));
        const int y = int(std::lround(24 - (-s * fx + c * fy)));
        ASSERT_TRUE(TextOutA(dc, x, y, "l", 1));
        EXPECT_EQ(GetPixel(dc, 32, 24), RGB(0, 0, 0)) << escapement;
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << escapement;
    }
}

} // namespace
