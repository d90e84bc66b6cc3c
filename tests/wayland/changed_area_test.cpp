// The area a frame copies and damages: the smallest rectangle around every
// pixel in which the window's image and an older frame differ. Too small
// and the screen keeps stale pixels; the edges (first and last row and
// column, images of different sizes) are where that happens.

#include "wayland/shm_buffers.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Rows of 32-bit pixels with a stride wider than the image, as cairo's may
// be, so that bytes beyond a row are never taken for pixels.
struct Image {
    static constexpr int kSlack = 3; // pixels past each row's end

    Image(int w, int h, std::uint32_t fill)
        : width(w), height(h), pixels(static_cast<std::size_t>((w + kSlack) * h), fill) {}

    void FillSlack(std::uint32_t value) {
        for (int y = 0; y < height; ++y) {
            for (int x = width; x < width + kSlack; ++x) {
                pixels[static_cast<std::size_t>(y * (width + kSlack) + x)] = value;
            }
        }
    }
    void Set(int x, int y, std::uint32_t value) {
        pixels[static_cast<std::size_t>(y * (width + kSlack) + x)] = value;
    }
    wayland::PixelRows Rows() const {
        return wayland::PixelRows{reinterpret_cast<const std::uint8_t*>(pixels.data()),
                                  (width + kSlack) * 4, width, height};
    }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

struct Change {
    int x, y;
};

struct AreaCase {
    const char* name;
    int width, height;           // of the changed image; the older is 8 by 6
    std::vector<Change> changes; // pixels of the changed image that differ
    std::optional<RECT> expected;
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedArea : public testing::TestWithParam<AreaCase> {};

TEST_P(ChangedArea, HoldsEveryChangedPixelAndNoMore) {
    const AreaCase& c = GetParam();
    const Image older(8, 6, 0x00f0f0f0);
    Image newer(c.width, c.height, 0x00f0f0f0);
    for (const Change& change : c.changes) {
        newer.Set(change.x, change.y, 0x00000000);
    }
    // Beyond the rows, where no pixel is, the two differ: never seen.
    newer.FillSlack(0x00123456);
    const std::optional<RECT> area = wayland::ChangedArea(newer.Rows(), older.Rows());
    ASSERT_EQ(area.has_value(), c.expected.has_value());
    if (area) {
        EXPECT_EQ(area->left, c.expected->left);
        EXPECT_EQ(area->top, c.expected->top);
        EXPECT_EQ(area->right, c.expected->right);
        EXPECT_EQ(area->bottom, c.expected->bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ChangedArea,
    testing::Values(
        AreaCase{"Unchanged", 8, 6, {}, std::nullopt},
        AreaCase{"TopLeftPixel", 8, 6, {{0, 0}}, RECT{0, 0, 1, 1}},
        AreaCase{"BottomRightPixel", 8, 6, {{7, 5}}, RECT{7, 5, 8, 6}},
        AreaCase{"TwoCornersSpanTheImage", 8, 6, {{7, 0}, {0, 5}}, RECT{0, 0, 8, 6}},
        AreaCase{"AnInnerMarker", 8, 6, {{3, 2}, {4, 2}, {3, 3}, {4, 3}}, RECT{3, 2, 5, 4}},
        // The widest row is not the first that differs.
        AreaCase{"RowsOfDifferentWidths", 8, 6, {{4, 1}, {1, 3}, {6, 3}, {5, 4}}, RECT{1, 1, 7, 5}},
        // Over the size both share only.
        AreaCase{"ALargerImageBeyondTheOlder", 10, 9, {{9, 8}}, std::nullopt},
        AreaCase{"ASmallerImage", 4, 3, {{3, 2}}, RECT{3, 2, 4, 3}},
        AreaCase{"NoPixels", 0, 6, {}, std::nullopt}),
    [](const testing::TestParamInfo<AreaCase>& param) { return param.param.name; });

} // namespace
