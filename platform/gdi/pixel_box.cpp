/*
 * Does rectangle arithmetic on 64-bit pixel boxes and fills such boxes through cairo. A fill first
 * asks cairo for the clip in device pixels, then cuts each box to it, so cairo is given only
 * coordinates the clip already bounds. Empty boxes are legal results throughout, and callers test
 * for them with Empty().
 */
#include "gdi/pixel_box.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

// Farther than any surface reaches, near enough for cairo's fixed point.
constexpr double kCoordinateLimit = double(1 << 30);

// Clamps before the cast, since converting a double beyond the 64-bit range is undefined.
std::int64_t ToPixel(double coordinate) {
    return static_cast<std::int64_t>(std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit));
}

} // namespace

PixelBox NormalizedBox(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return PixelBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Boxes that don't meet come out inverted: x ranges [0, 4) and [6, 9) give left 6, right 4, which
// Empty() reports.
PixelBox Intersect(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
}

PixelBox Inset(const PixelBox& box, std::int64_t inset) {
    return PixelBox{box.left + inset, box.top + inset, box.right - inset, box.bottom - inset};
}

PixelBox Reachable(const PixelBox& box) {
    const auto limit = static_cast<std::int64_t>(kCoordinateLimit);
    return Intersect(box, PixelBox{-limit, -limit, limit, limit});
}

PixelBox DrawableBox(cairo_t* cr) {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_restore(cr);
    // Rounds outward so partly clipped pixels count: 0.5 to 9.2 becomes 0 to 10.
    return PixelBox{ToPixel(std::floor(x1)), ToPixel(std::floor(y1)), ToPixel(std::ceil(x2)),
                    ToPixel(std::ceil(y2))};
}

void SetSourceColor(cairo_t* cr, COLORREF color) {
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
}

void FillBoxes(cairo_t* cr, std::span<const PixelBox> boxes) {
    const PixelBox drawable = DrawableBox(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // cairo_save does not cover the path, so one the caller had begun is dropped here rather than
    // filled with the boxes.
    cairo_new_path(cr);
    bool any = false;
    for (const PixelBox& box : boxes) {
        const PixelBox visible = Intersect(box, drawable);
        if (visible.Empty()) {
            continue;
        }
        cairo_rectangle(cr, double(visible.left), double(visible.top),
                        double(visible.right - visible.left), double(visible.bottom - visible.top));
        any = true;
    }
    if (any) {
        cairo_fill(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

} // namespace gdi
