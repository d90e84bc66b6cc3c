#include "gdi/line_pixels.h"

#include <algorithm>

namespace gdi {
namespace {

// The pen's square around a pixel: a width-w pen covers w pixels, the one
// drawn and (w - 1) / 2 before it on each axis, the rest after it.
PixelBox PenSquare(std::int64_t x, std::int64_t y, int width) {
    const std::int64_t before = (width - 1) / 2;
    return PixelBox{x - before, y - before, x - before + width, y - before + width};
}

// Rounds numerator / denominator to the nearest integer, halves upward;
// denominator > 0. 128-bit: coordinates of 33 bits multiplied overflow 64.
std::int64_t RoundedQuotient(__int128 numerator, __int128 denominator) {
    const __int128 doubled = 2 * numerator + denominator;
    const __int128 divisor = 2 * denominator;
    __int128 quotient = doubled / divisor;
    if (doubled % divisor != 0 && doubled < 0) {
        --quotient; // floor, not truncation
    }
    return static_cast<std::int64_t>(quotient);
}

} // namespace

std::vector<PixelBox> LinePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                 int width, const PixelBox& drawable) {
    const std::int64_t dx = x1 - x0;
    const std::int64_t dy = y1 - y0;
    if (dx == 0 && dy == 0) {
        return {};
    }
    const std::int64_t before = (width - 1) / 2;
    if (dy == 0 || dx == 0) {
        // The end pixel is left out: the run covers x0 up to, not including, x1.
        const std::int64_t first = dx != 0 ? x0 : y0;
        const std::int64_t last = dx != 0 ? (dx > 0 ? x1 - 1 : x1 + 1) : (dy > 0 ? y1 - 1 : y1 + 1);
        const std::int64_t lo = std::min(first, last);
        const std::int64_t hi = std::max(first, last) + 1;
        const PixelBox run = dx != 0 ? PixelBox{lo, y0 - before, hi, y0 - before + width}
                                     : PixelBox{x0 - before, lo, x0 - before + width, hi};
        return {Intersect(run, drawable)};
    }
    const bool alongX = std::max(dx, -dx) >= std::max(dy, -dy);
    const std::int64_t steps = alongX ? std::max(dx, -dx) : std::max(dy, -dy);
    const std::int64_t majorStart = alongX ? x0 : y0;
    const std::int64_t direction = (alongX ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t minorStart = alongX ? y0 : x0;
    const std::int64_t minorDelta = alongX ? dy : dx;
    // Only the steps whose square can touch the drawable box are visited.
    const std::int64_t reachLo = (alongX ? drawable.left : drawable.top) - width;
    const std::int64_t reachHi = (alongX ? drawable.right : drawable.bottom) + width;
    std::int64_t firstStep = direction > 0 ? reachLo - majorStart : majorStart - reachHi;
    std::int64_t lastStep = direction > 0 ? reachHi - majorStart : majorStart - reachLo;
    firstStep = std::max<std::int64_t>(firstStep, 0);
    lastStep = std::min(lastStep, steps - 1);
    std::vector<PixelBox> squares;
    for (std::int64_t i = firstStep; i <= lastStep; ++i) {
        const std::int64_t major = majorStart + direction * i;
        const std::int64_t minor = minorStart + RoundedQuotient(__int128(i) * minorDelta, steps);
        const PixelBox square = Intersect(
            alongX ? PenSquare(major, minor, width) : PenSquare(minor, major, width), drawable);
        if (!square.Empty()) {
            squares.push_back(square);
        }
    }
    return squares;
}

} // namespace gdi
