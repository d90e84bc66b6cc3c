#pragma once
// Whole-pixel rectangles in 64-bit arithmetic, so coordinates at the ends of
// the 32-bit range neither overflow nor reach cairo, whose fixed-point
// coordinates hold far less: everything is clipped to the drawable area first.

#include "gdi/gdi.h"

#include <cairo.h>
#include <cstdint>
#include <span>

namespace gdi {

// Pixels x in [left, right), y in [top, bottom).
struct PixelBox {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;

    bool Empty() const { return left >= right || top >= bottom; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The box between two corners given in either order.
PixelBox NormalizedBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
PixelBox Intersect(const PixelBox& a, const PixelBox& b);
// The box shrunk by inset on every side; empty when nothing is left.
PixelBox Inset(const PixelBox& box, std::int64_t inset);

// The part of the box within reach of any surface, small enough for cairo.
PixelBox Reachable(const PixelBox& box);

// The pixels drawing can reach now: the surface within the clip.
PixelBox DrawableBox(cairo_t* cr);

void SetSourceColor(cairo_t* cr, COLORREF color);
// Fills the boxes, clipped to the drawable area, with whole pixels in the
// current source; coverage is the union, each pixel painted once.
void FillBoxes(cairo_t* cr, std::span<const PixelBox> boxes);

} // namespace gdi
