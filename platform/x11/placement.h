#pragma once
// Where a window goes on the X server for the bounds the class library gives.

#include "forms/backend.h"

namespace x11 {

// An X window's position (in its parent) and size.
struct Placement {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    friend bool operator==(const Placement&, const Placement&) = default;
};

// A top-level window's bounds are its outer frame, so its client window sits
// inside the frame; children and popups are their bounds. X windows are at
// least 1 pixel in each direction and at most 32767 (the protocol's limit).
Placement PlaceWindow(forms::WindowParams::Kind kind, const RECT& bounds, const RECT& frame);

// Whether a frame around a top-level window of these bounds leaves a client
// area of at least 1 x 1.
bool FrameLeavesClientArea(const RECT& bounds, const RECT& frame);

} // namespace x11
