#pragma once
// Which way the ink that a press added runs: the pixels that changed between
// two captures, weighed by how dark they became.

#include "rgb_image.h"

#include <optional>

namespace e2e {

// The direction of the long axis of the ink that appeared between before and
// after, pointing away from (x, y), counterclockwise on the screen from the +x
// axis, 0 to 360 degrees; the 2 x 2 marker whose lower-right pixel is (x, y)
// is left out. Nothing when no ink appeared.
std::optional<double> NewInkDirection(const x11test::RgbImage& before,
                                      const x11test::RgbImage& after, int x, int y);

// The smallest difference between two directions, 0 to 180 degrees.
double AngleBetween(double a, double b);

} // namespace e2e
