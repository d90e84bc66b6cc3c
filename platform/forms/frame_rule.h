#pragma once
// The frame rule, for every backend and the class library: a top-level
// window's bounds are its outer frame on the screen, and its client area is
// that less the frame's left, top, right and bottom sides (Frame()). Bounds
// are client data and may be anything, so the rule works in 64 bits.

#include "gdi/gdi.h"

#include <cstdint>

namespace forms {

// The client area inside outer bounds, in the same coordinates. Width and
// height come out below 0 when the bounds are smaller than the frame.
struct ClientArea {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const ClientArea&, const ClientArea&) = default;
};

ClientArea ClientAreaIn(const RECT& outer, const RECT& frame);

// The client size inside outer bounds, at least 0 by 0 and at most what a
// SIZE holds.
SIZE ClientSizeIn(const RECT& outer, const RECT& frame);

// The longest side a native window has on any backend: X's protocol holds
// sides to 16 bits, and cairo makes no larger image either.
inline constexpr LONG kMostWindowSide = 32767;

// The outer size that a client size takes with the frame around it.
SIZE OuterSizeFor(int clientWidth, int clientHeight, const RECT& frame);

} // namespace forms
