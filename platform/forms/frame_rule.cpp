/*
 * Converts between outer bounds and client area by taking off or adding the frame sides, in 64
 * bits until the result is clamped into a LONG.
 */
#include "forms/frame_rule.h"

#include <algorithm>
#include <limits>

namespace forms {

namespace {

LONG ToExtent(std::int64_t extent) {
    return static_cast<LONG>(std::clamp<std::int64_t>(extent, 0, std::numeric_limits<LONG>::max()));
}

LONG ToLong(std::int64_t value) {
    return static_cast<LONG>(std::clamp<std::int64_t>(value, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

} // namespace

ClientArea ClientAreaIn(const RECT& outer, const RECT& frame) {
    // Widened before subtracting, since bounds reaching from the lowest to the highest LONG have a
    // width that 32 bits cannot hold.
    const std::int64_t width = std::int64_t{outer.right} - outer.left;
    const std::int64_t height = std::int64_t{outer.bottom} - outer.top;
    return ClientArea{
        .left = std::int64_t{outer.left} + frame.left,
        .top = std::int64_t{outer.top} + frame.top,
        .width = width - frame.left - frame.right,
        .height = height - frame.top - frame.bottom,
    };
}

SIZE ClientSizeIn(const RECT& outer, const RECT& frame) {
    const ClientArea area = ClientAreaIn(outer, frame);
    return SIZE{ToExtent(area.width), ToExtent(area.height)};
}

// Undoes ClientSizeIn unless that clamped: with sides of 4, an outer width of 6 gives client width
// 0, which comes back as 8.
SIZE OuterSizeFor(int clientWidth, int clientHeight, const RECT& frame) {
    return SIZE{ToLong(std::int64_t{clientWidth} + frame.left + frame.right),
                ToLong(std::int64_t{clientHeight} + frame.top + frame.bottom)};
}

} // namespace forms
