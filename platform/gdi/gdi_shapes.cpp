// The shape calls of the graphics interface: rectangles, lines and the focus
// frame, all in whole pixels without antialiasing.

#include "gdi/cairo_handles.h"
#include "gdi/device_context.h"
#include "gdi/gdi.h"
#include "gdi/line_pixels.h"
#include "gdi/pixel_box.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

using gdi::DeviceContext;
using gdi::FindDeviceContext;
using gdi::PixelBox;

namespace {

// The frame of a box, `width` pixels thick, inside it; the whole box when
// the frame leaves no inside.
std::array<PixelBox, 4> FrameBands(const PixelBox& box, std::int64_t width) {
    const PixelBox inside = gdi::Inset(box, width);
    if (inside.Empty()) {
        return {box, PixelBox{}, PixelBox{}, PixelBox{}};
    }
    return {
        PixelBox{box.left, box.top, box.right, inside.top},
        PixelBox{box.left, inside.bottom, box.right, box.bottom},
        PixelBox{box.left, inside.top, inside.left, inside.bottom},
        PixelBox{inside.right, inside.top, box.right, inside.bottom},
    };
}

void FillWithColor(const DeviceContext& dc, COLORREF color, std::span<const PixelBox> boxes) {
    cairo_t* cr = dc.Cairo();
    gdi::CairoStateGuard state(cr);
    gdi::SetSourceColor(cr, color);
    gdi::FillBoxes(cr, boxes);
}

PixelBox BoxOf(const RECT& rect) {
    return gdi::NormalizedBox(rect.left, rect.top, rect.right, rect.bottom);
}

// A 2 x 2 tile, white on the pixels whose x + y is even, clear elsewhere.
gdi::CairoPattern CheckerPattern() {
    gdi::CairoSurface tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2));
    {
        gdi::CairoContext cr(cairo_create(tile.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_rectangle(cr.get(), 0, 0, 1, 1);
        cairo_rectangle(cr.get(), 1, 1, 1, 1);
        cairo_fill(cr.get());
    }
    gdi::CairoPattern pattern(cairo_pattern_create_for_surface(tile.get()));
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
    return pattern;
}

} // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc) {
        return FALSE;
    }
    const PixelBox box = gdi::NormalizedBox(left, top, right, bottom);
    const int penWidth = dc->Pen().DrawnWidth();
    const PixelBox inside = gdi::Inset(box, penWidth);
    if (!inside.Empty()) {
        FillWithColor(*dc, dc->Brush().Color(), std::span(&inside, 1));
    }
    if (penWidth > 0) {
        FillWithColor(*dc, dc->Pen().Color(), FrameBands(box, penWidth));
    }
    dc->Flush();
    return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = FindDeviceContext(hdc);
    const auto* fill = gdi::Handles().Find<gdi::BrushObject>(brush.value);
    if (!dc || !rect || !fill) {
        return 0;
    }
    const PixelBox box = BoxOf(*rect);
    FillWithColor(*dc, fill->Color(), std::span(&box, 1));
    dc->Flush();
    return 1;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc) {
        return FALSE;
    }
    if (previous) {
        *previous = dc->position;
    }
    dc->position = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc) {
        return FALSE;
    }
    const POINT from = std::exchange(dc->position, POINT{x, y});
    const int penWidth = dc->Pen().DrawnWidth();
    if (penWidth == 0) {
        return TRUE;
    }
    const std::vector<PixelBox> pixels =
        gdi::LinePixels(from.x, from.y, x, y, penWidth, gdi::DrawableBox(dc->Cairo()));
    FillWithColor(*dc, dc->Pen().Color(), pixels);
    dc->Flush();
    return TRUE;
}

// Inverts every other pixel of the one-pixel frame just inside rect, those
// whose x + y is even, so drawing the same frame twice restores the pixels.
BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc || !rect) {
        return FALSE;
    }
    cairo_t* cr = dc->Cairo();
    {
        gdi::CairoStateGuard state(cr);
        const gdi::CairoPattern checker = CheckerPattern();
        cairo_set_source(cr, checker.get());
        // DIFFERENCE with white inverts; with the clear pixels it keeps.
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        gdi::FillBoxes(cr, FrameBands(BoxOf(*rect), 1));
    }
    dc->Flush();
    return TRUE;
}
