/*
 * Turns window bounds into an X window's position and size by taking the client area inside the
 * frame and clamping it to the protocol's limits.
 */
#include "x11/placement.h"

#include "forms/frame_rule.h"

#include <algorithm>
#include <cstdint>

namespace x11 {
namespace {

constexpr long kMaxExtent = forms::kMostWindowSide;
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
    // Children and popups have no frame: the X window is their bounds.
    const RECT around = kind == forms::WindowParams::Kind::TopLevel ? frame : RECT{0, 0, 0, 0};
    const forms::ClientArea area = forms::ClientAreaIn(bounds, around);
    return {ClampPosition(area.left), ClampPosition(area.top), ClampExtent(area.width),
            ClampExtent(area.height)};
}

bool FrameLeavesClientArea(const RECT& bounds, const RECT& frame) {
    // Measured before any clamping: PlaceWindow raises an extent of 0 or -5 to 1, which would hide
    // that the frame has used up all the room.
    const forms::ClientArea client = forms::ClientAreaIn(bounds, frame);
    return client.width >= 1 && client.height >= 1;
}

} // namespace x11
