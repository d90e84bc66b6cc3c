/*
 * Finds which way freshly drawn ink runs by treating changed pixels as masses weighted by
 * darkness. One pass gathers their sums about the pressed point; the covariance then yields a long
 * axis, and the centre of mass picks which of its two ends counts.
 */
#include "ink.h"

#include <cmath>
#include <numbers>

namespace e2e {

namespace {

double Darkness(const x11test::Rgb& c) {
    return 255.0 - (c.r + c.g + c.b) / 3.0;
}

bool InMarker(int px, int py, int x, int y) {
    return (px == x - 1 || px == x) && (py == y - 1 || py == y);
}

} // namespace

std::optional<double> NewInkDirection(const x11test::RgbImage& before,
                                      const x11test::RgbImage& after, int x, int y) {
    double weight = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int py = 0; py < after.Height(); ++py) {
        for (int px = 0; px < after.Width(); ++px) {
            const x11test::Rgb now = after.PixelAt(px, py);
            if (now == before.PixelAt(px, py) || InMarker(px, py, x, y)) {
                continue;
            }
            const double w = Darkness(now);
            // Mathematical axes: y up, so angles run counterclockwise on screen.
            const double dx = px + 0.5 - x;
            const double dy = y - (py + 0.5);
            weight += w;
            sx += w * dx;
            sy += w * dy;
            sxx += w * dx * dx;
            syy += w * dy * dy;
            sxy += w * dx * dy;
        }
    }
    // Also reached when the changed pixels all turned pure white, whose darkness is 0; the
    // divisions below need a positive weight.
    if (weight <= 0) {
        return std::nullopt;
    }
    const double mx = sx / weight, my = sy / weight;
    const double cxx = sxx / weight - mx * mx;
    const double cyy = syy / weight - my * my;
    const double cxy = sxy / weight - mx * my;
    // Lies within -90 to 90 degrees; equal variances with cxy = 1 give atan2(2, 0) / 2, or 45
    // degrees.
    double axis = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    if (std::cos(axis) * mx + std::sin(axis) * my < 0) {
        axis += std::numbers::pi; // the label runs away from the pressed point
    }
    const double degrees = axis * 180.0 / std::numbers::pi;
    // Adding 720 keeps fmod's operand positive: -30 becomes 690, then 330.
    return std::fmod(degrees + 720.0, 360.0);
}

double AngleBetween(double a, double b) {
    // 350 and 10 differ by 340, which folds to 20.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace e2e
