// Rectangles, lines and the focus frame: whole pixels, right and bottom
// edges left out, and no overflow at the ends of the coordinate range.

#include "gdi_test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using gdi_test::MemoryDC;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST(Rectangle, MarkerIsTheTwoByTwoBlockEndingAtThePoint) {
    MemoryDC dc(20, 20);
    const int x = 10;
    const int y = 7;
    // Gives 9, 6, 11, 8, which covers columns 9 and 10 and rows 6 and 7. A one-pixel outline fills
    // a block of two by two completely, so the brush never shows.
    ASSERT_TRUE(Rectangle(dc, x - 1, y - 1, x + 1, y + 1));
    // Looks at a margin around the block as well, so a marker that is shifted or too large fails
    // too.
    for (int row = y - 3; row <= y + 3; ++row) {
        for (int column = x - 3; column <= x + 3; ++column) {
            const bool inMarker = column >= x - 1 && column <= x && row >= y - 1 && row <= y;
            EXPECT_EQ(GetPixel(dc, column, row), inMarker ? kBlack : kWhite)
                << "pixel " << column << "," << row << "\n"
                << gdi_test::PixelsAround(dc, x, y, 3);
        }
    }
}

TEST(Rectangle, OutlinesWithThePenInsideAndFillsWithTheBrush) {
    MemoryDC dc(20, 20);
    // The pen's two pixels both go inward: the rings take columns 2, 3, 8 and 9 and rows 3, 4, 7
    // and 8. The brush is left with columns 4 to 7 and rows 5 and 6.
    const HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    ASSERT_TRUE(Rectangle(dc, 2, 3, 10, 9)); // pixels 2..9 x 3..8
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 4), RGB(255, 0, 0)); // second ring of a 2-px pen
    EXPECT_EQ(GetPixel(dc, 4, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dc, 9, 8), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 8), kWhite); // right edge left out
    EXPECT_EQ(GetPixel(dc, 9, 9), kWhite);  // bottom edge left out
    EXPECT_EQ(GetPixel(dc, 1, 3), kWhite);
    DeleteDC(dc);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Rectangle, NullPenFillsTheWholeBoundsWithTheBrush) {
    MemoryDC dc(10, 10);
    // A null pen draws no outline and takes up no room, so the brush reaches the edge pixels 1 and
    // 3 that a solid pen would cover.
    const HPEN none = CreatePen(PS_NULL, 1, kBlack);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    const HGDIOBJ oldPen = SelectObject(dc, none);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    Rectangle(dc, 1, 1, 4, 4);
    EXPECT_EQ(gdi_test::InkBox(dc, 10, 10)->left, 1);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc, 4, 4), kWhite);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(none);
    DeleteObject(brush);
}

struct RectangleCase {
    const char* name;
    int left, top, right, bottom;
    // Empty when nothing may be drawn.
    std::optional<gdi_test::Box> ink; // where black ends up on a 16 x 16 context
};

void PrintTo(const RectangleCase& c, std::ostream* os) {
    *os << c.name;
}

class RectangleCorners : public testing::TestWithParam<RectangleCase> {};

TEST_P(RectangleCorners, DrawsExactlyTheNormalisedBox) {
    const RectangleCase& c = GetParam();
    MemoryDC dc(16, 16);
    // Matches the black default pen, so outline and fill join and the ink box is the whole
    // rectangle.
    const HBRUSH black = CreateSolidBrush(kBlack);
    SelectObject(dc, black);
    EXPECT_TRUE(Rectangle(dc, c.left, c.top, c.right, c.bottom));
    const auto ink = gdi_test::InkBox(dc, 16, 16);
    // Must be an ASSERT: with ink on one side only, the lines below would read an empty optional.
    ASSERT_EQ(ink.has_value(), c.ink.has_value());
    if (ink) {
        EXPECT_EQ(ink->left, c.ink->left);
        EXPECT_EQ(ink->top, c.ink->top);
        EXPECT_EQ(ink->right, c.ink->right);
        EXPECT_EQ(ink->bottom, c.ink->bottom);
    }
    DeleteDC(dc);
    DeleteObject(black);
}

// Swapped corners give the same box as ordered ones, and equal left and right give nothing.
// WholeRange is 2^32 - 1 wide, too much for an int, so clipping has to come before any subtraction
// in that type. AtZero covers -1 and 0, of which only 0 is on the image.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleCorners,
    testing::Values(
        RectangleCase{"Plain", 2, 3, 6, 8, gdi_test::Box{2, 3, 6, 8}},
        RectangleCase{"Swapped", 6, 8, 2, 3, gdi_test::Box{2, 3, 6, 8}},
        RectangleCase{"Empty", 5, 5, 5, 9, std::nullopt},
        RectangleCase{"WholeRange", INT_MIN, INT_MIN, INT_MAX, INT_MAX,
                      gdi_test::Box{0, 0, 16, 16}},
        RectangleCase{"FarRight", INT_MAX - 1, 0, INT_MAX, 5, std::nullopt},
        RectangleCase{"FarLeft", INT_MIN, INT_MIN, INT_MIN + 2, INT_MIN + 2, std::nullopt},
        RectangleCase{"CrossingTheTopLeft", INT_MIN, INT_MIN, 3, 2, gdi_test::Box{0, 0, 3, 2}},
        RectangleCase{"AtZero", -1, -1, 1, 1, gdi_test::Box{0, 0, 1, 1}}));

TEST(FillRect, FillsWithTheGivenBrushAndNoOutline) {
    MemoryDC dc(10, 10);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Sorted, this is 2, 3 to 5, 5: columns 2 to 4 and rows 3 and 4. Both corner pixels checked
    // below are red, so no pen was used.
    const RECT rect{5, 5, 2, 3}; // corners swapped
    EXPECT_NE(FillRect(dc, &rect, red), 0);
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 5), kWhite);
    EXPECT_EQ(FillRect(dc, nullptr, red), 0);
    DeleteObject(red);
    EXPECT_EQ(FillRect(dc, &rect, red), 0); // deleted brush
}

// Pixels of lines drawn from the origin of each case, as "x,y" pairs.
struct LineCase {
    const char* name;
    POINT from, to;
    // Every black pixel expected on a 12 x 12 image, without the end point; empty when the line
    // ends where it starts.
    std::vector<POINT> pixels;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, DrawThePixelsUpToButNotIncludingTheEnd) {
    const LineCase& c = GetParam();
    MemoryDC dc(12, 12);
    MoveToEx(dc, c.from.x, c.from.y, nullptr);
    EXPECT_TRUE(LineTo(dc, c.to.x, c.to.y));
    // One entry for each pixel, row after row: 2,3 is at 3 * 12 + 2 = 38. The whole image is
    // compared, so a stray pixel fails as well as a missing one.
    std::vector<bool> expected(144, false);
    for (const POINT& p : c.pixels) {
        expected[std::size_t(p.y * 12 + p.x)] = true;
    }
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(GetPixel(dc, x, y) == kBlack, expected[std::size_t(y * 12 + x)])
                << "pixel " << x << "," << y;
        }
    }
    POINT position{};
    // MoveToEx hands back the position it replaces, which is where LineTo left it: at the end
    // point, although that pixel was not drawn.
    MoveToEx(dc, 0, 0, &position);
    EXPECT_EQ(position.x, c.to.x);
    EXPECT_EQ(position.y, c.to.y);
}

// Shallow fixes the rounding: the line rises half a pixel per column, and the halves at columns 1
// and 3 go up, to rows 1 and 2. The two far cases must give the same pixels as a short line would,
// although the distance in AcrossTheRange, 2^32 - 1, does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    testing::Values(LineCase{"Rightward", {2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
                    LineCase{"Leftward", {6, 3}, {2, 3}, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
                    LineCase{"Downward", {4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
                    LineCase{"Upward", {4, 4}, {4, 1}, {{4, 4}, {4, 3}, {4, 2}}},
                    LineCase{"Diagonal", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}}},
                    LineCase{"Shallow", {0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
                    LineCase{"Point", {5, 5}, {5, 5}, {}},
                    LineCase{"FromFarAway", {INT_MIN, 5}, {3, 5}, {{0, 5}, {1, 5}, {2, 5}}},
                    LineCase{"AcrossTheRange",
                             {INT_MIN, INT_MIN},
                             {INT_MAX, INT_MAX},
                             {{0, 0},
                              {1, 1},
                              {2, 2},
                              {3, 3},
                              {4, 4},
                              {5, 5},
                              {6, 6},
                              {7, 7},
                              {8, 8},
                              {9, 9},
                              {10, 10},
                              {11, 11}}}));

TEST(Lines, WidePenCentresOnTheLineAndNullPenOnlyMoves) {
    MemoryDC dc(12, 12);
    const HPEN wide = CreatePen(PS_SOLID, 3, kBlack);
    SelectObject(dc, wide);
    MoveToEx(dc, 2, 5, nullptr);
    LineTo(dc, 6, 5);
    const auto ink = gdi_test::InkBox(dc, 12, 12);
    ASSERT_TRUE(ink);
    // Three pixels centred on row 5 cover rows 4 to 6. Along the line nothing is added: columns 2
    // to 5, with the end left out just as for a thin pen.
    EXPECT_EQ(ink->left, 2);
    EXPECT_EQ(ink->right, 6);
    EXPECT_EQ(ink->top, 4);
    EXPECT_EQ(ink->bottom, 7);

    MemoryDC blank(12, 12);
    const HPEN none = CreatePen(PS_NULL, 1, kBlack);
    SelectObject(blank, none);
    MoveToEx(blank, 0, 0, nullptr);
    // Drawing with a null pen still counts as a success.
    EXPECT_TRUE(LineTo(blank, 8, 8));
    EXPECT_FALSE(gdi_test::InkBox(blank, 12, 12));
    DeleteDC(dc);
    DeleteDC(blank);
    DeleteObject(wide);
    DeleteObject(none);
}

TEST(DrawFocusRect, InvertsEveryOtherFramePixelAndRestoresOnASecondCall) {
    MemoryDC dc(10, 10);
    const RECT rect{1, 1, 7, 5};
    ASSERT_TRUE(DrawFocusRect(dc, &rect));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // The rectangle's last pixels are column 6 and row 4, since right and bottom are left
            // out.
            const bool onFrame =
                x >= 1 && x <= 6 && y >= 1 && y <= 4 && (x == 1 || x == 6 || y == 1 || y == 4);
            // The dots depend on the pixel's own position, not on the way round the frame: 1,1 has
            // an even sum and is inverted, 2,1 is not. A second call therefore hits the same
            // pixels and turns them back.
            const bool dotted = onFrame && (x + y) % 2 == 0;
            EXPECT_EQ(GetPixel(dc, x, y), dotted ? kBlack : kWhite) << x << "," << y;
        }
    }
    ASSERT_TRUE(DrawFocusRect(dc, &rect));
    EXPECT_FALSE(gdi_test::InkBox(dc, 10, 10));
}

TEST(SetClipRect, LimitsDrawingUntilCleared) {
    MemoryDC dc(10, 10);
    const HBRUSH black = CreateSolidBrush(kBlack);
    SelectObject(dc, black);
    DeleteObject(black); // stays selected until the context goes
    const RECT clip{2, 2, 5, 5};
    ASSERT_TRUE(SetClipRect(dc, &clip));
    // Much larger than the image, so the ink box afterwards is the clip itself: pixels 2 to 4 each
    // way.
    Rectangle(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const auto clipped = gdi_test::InkBox(dc, 10, 10);
    ASSERT_TRUE(clipped);
    EXPECT_EQ(clipped->left, 2);
    EXPECT_EQ(clipped->top, 2);
    EXPECT_EQ(clipped->right, 5);
    EXPECT_EQ(clipped->bottom, 5);
    // Null removes the clip, so the next rectangle reaches the corner again.
    ASSERT_TRUE(SetClipRect(dc, nullptr));
    Rectangle(dc, 0, 0, 10, 10);
    EXPECT_EQ(GetPixel(dc, 9, 9), kBlack);
    // A clip wholly off the image is valid and lets nothing through; it must not be taken for "no
    // clip". Both a rectangle and a line are tried, as either could miss the check.
    const RECT far{INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN + 1};
    MemoryDC clean(10, 10);
    ASSERT_TRUE(SetClipRect(clean, &far));
    Rectangle(clean, 0, 0, 10, 10);
    MoveToEx(clean, 0, 5, nullptr);
    LineTo(clean, 10, 5);
    EXPECT_FALSE(gdi_test::InkBox(clean, 10, 10));
}

TEST(GetPixel, ReadsOnlyInsideTheImage) {
    MemoryDC dc(4, 3);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    EXPECT_EQ(GetPixel(dc, 3, 2), kWhite);
    // Each coordinate needs its own check: with only a row-by-row index, 4,0 on an image four wide
    // would read the pixel at 0,1.
    EXPECT_EQ(GetPixel(dc, 4, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, 0, 3), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, INT_MIN, INT_MAX), CLR_INVALID);
}

} // namespace
