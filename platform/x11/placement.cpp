#include "x11/placement.h"

#include <algorithm>
#include <cstdint>

namespace x11 {
namespace {

constexpr long kMaxExtent = 32767;
constexpr long kMinPosition = -32768;
constexpr long kMaxPosition = 32767;

int ClampExtent(long extent) {
    return static_cast<int>(std::clamp(extent, 1L, kMaxExtent));
}
int ClampPosition(long p) {
    return static_cast<int>(std::clamp(p, kMinPosition, kMaxPosition));
}

} // namespace

Placement PlaceWindow(forms::WindowParams::Kind kind, const RECT& bounds, const RECT& frame) {
    // Widened first: bounds are client data and may be anything.
    const long left = bounds.left;
    const long top = bounds.top;
    const long width = long{bounds.right} - left;
    const long height = long{bounds.bottom} - top;
    if (kind != forms::WindowParams::Kind::TopLevel) {
        return {ClampPosition(left), ClampPosition(top), ClampExtent(width), ClampExtent(height)};
    }
    return {ClampPosition(left + frame.left), ClampPosition(top + frame.top),
            ClampExtent(width - frame.left - frame.right),
            ClampExtent(height - frame.top - frame.bottom)};
}

bool FrameLeavesClientArea(const RECT& bounds, const RECT& frame) {
    const long width = long{bounds.right} - bounds.left;
    const long height = long{bounds.bottom} - bounds.top;
    return width - frame.left - frame.right >= 1 && height - frame.top - frame.bottom >= 1;
}

} // namespace x11
