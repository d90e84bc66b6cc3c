/*
 * Works out a hint's rectangle in 64-bit steps: first from the pointer, then corrected at the
 * right and bottom edges.
 */
#include "forms/hint_placement.h"

#include <algorithm>
#include <cstdint>

namespace forms {

RECT PlaceHint(SIZE size, POINT pointer, const RECT& screen) {
    // Widened: a pointer far off the screen must not overflow the sums.
    const std::int64_t width = std::max<LONG>(size.cx, 0);
    const std::int64_t height = std::max<LONG>(size.cy, 0);
    std::int64_t left = pointer.x;
    std::int64_t top = std::int64_t{pointer.y} + kHintPointerOffset;
    if (left + width > screen.right) {
        left = std::int64_t{screen.right} - width;
    }
    if (top + height > screen.bottom) {
        top = std::min<std::int64_t>(pointer.y, screen.bottom) - height;
    }
    // The top-left corner wins because this comes last: on a screen 200 wide starting at 0, a hint
    // 300 wide has left -100 by now and gets 0.
    left = std::max<std::int64_t>(left, screen.left);
    top = std::max<std::int64_t>(top, screen.top);
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width),
                static_cast<LONG>(top + height)};
}

} // namespace forms
