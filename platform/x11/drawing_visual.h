#pragma once
// The visual the backend's windows are made with. cairo draws on TrueColor
// visuals only; a screen whose own visual is something else (8-bit
// PseudoColor, DirectColor) may still offer a TrueColor visual of 24 or 32
// bits, on which a window needs a colormap of its own.

#include <cstdint>
#include <optional>
#include <xcb/xcb.h>

namespace x11 {

struct DrawingVisual {
    xcb_visualtype_t* type = nullptr;
    std::uint8_t depth = 0;
    bool isRootVisual = false; // else a window needs its own colormap
};

// The root visual when it is TrueColor of 15 bits or more (cairo has no
// format for fewer), else the first TrueColor visual of depth 24, then 32;
// empty when the screen has none of these.
std::optional<DrawingVisual> ChooseDrawingVisual(const xcb_screen_t& screen);

} // namespace x11
