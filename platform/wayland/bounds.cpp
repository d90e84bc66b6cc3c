/*
 * Fits a requested size into the buffer limits, width first; the height gets what the byte limit
 * leaves.
 */
#include "wayland/bounds.h"

#include <algorithm>

namespace wayland {
namespace {

constexpr std::int64_t kBytesPerPixel = 4;

std::int64_t RoundUpTo(std::int64_t value, std::int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

SIZE BoundedClientSize(std::int64_t width, std::int64_t height, int scale) {
    const std::int64_t step = std::clamp(scale, 1, kMaxScale);
    // The largest side that stays within the limit once rounded up.
    const std::int64_t side = kMaxBufferSide / step * step;
    const std::int64_t boundedWidth = std::clamp<std::int64_t>(width, 0, side);
    // At least 1, since a width of 0 would make the next line divide by zero.
    const std::int64_t bufferWidth = RoundUpTo(std::max<std::int64_t>(boundedWidth, 1), step);
    // Whole rows, rounded down to the scale: at scale 3, 20000x20000 becomes 16383 wide and 2025
    // high.
    const std::int64_t rows = kMaxBufferBytes / kBytesPerPixel / bufferWidth / step * step;
    const std::int64_t boundedHeight = std::clamp<std::int64_t>(height, 0, std::min(side, rows));
    return SIZE{static_cast<LONG>(boundedWidth), static_cast<LONG>(boundedHeight)};
}

} // namespace wayland
