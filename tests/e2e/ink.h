#pragma once
// What a press added to a window: the pixels that changed between two
// captures, weighed by how dark they became, and the direction in which that
// ink runs away from the pressed point.

#include "rgb_image.h"

#include <optional>

namespace e2e {

struct Ink {
    double weight = 0;  // summed darkness
    double centreX = 0; // weighed centre, window coordinates
    double centreY = 0;
    // The direction of the ink's long axis, pointing away from the origin,
    // counterclockwise on the screen from the +x axis, 0 to 360 degrees.
    std::optional<double> directionDegrees;
};

// The ink that appeared between before and after, leaving out the 2 x 2
// marker whose lower-right pixel is (x, y); directions are taken from (x, y).
Ink NewInkAround(const x11test::RgbImage& before, const x11test::RgbImage& after, int x, int y);

// The smallest difference between two directions, 0 to 180 degrees.
double AngleBetween(double a, double b);

} // namespace e2e
