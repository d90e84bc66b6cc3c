#pragma once
// What one press of Swivlet should put on the screen, drawn in memory by the
// graphics interface with the design's font at the given height: the marker
// and the label of draw A, in the given number format, at (x, y) on the bare
// background.

#include "rgb_image.h"
#include "runtime/number_format.h"

#include <cstdint>
#include <vector>

namespace e2e {

// The angles, in tenths, of the first presses of every run.
std::vector<std::int32_t> FirstDraws(int count);

x11test::RgbImage DrawExpectedPress(int width, int height, int x, int y, std::int32_t A,
                                    const runtime::NumberFormat& format = {}, int fontHeight = -16);

// Pixels within radius of (x, y) where the screen differs clearly from the
// expectation, counted only where the screen showed the background before the
// press (older labels may cross the new one).
struct Comparison {
    int mismatched = 0;
    int inked = 0; // dark pixels of the expectation in the same area
    // How many may differ: a few antialiased edge pixels per label.
    int Tolerated() const { return 3 + inked / 20; }
};
Comparison CompareAround(const x11test::RgbImage& before, const x11test::RgbImage& after,
                         const x11test::RgbImage& expected, int x, int y, int radius);

// The press at (x, y) that turned before into after, against draw A's
// expected press, within 60 pixels of the point.
Comparison ComparePress(const x11test::RgbImage& before, const x11test::RgbImage& after, int x,
                        int y, std::int32_t A, const runtime::NumberFormat& format, int fontHeight);

} // namespace e2e
