// The device-context calls of the graphics interface: making contexts over
// cairo surfaces, selecting objects, the text and background state, clipping
// and reading pixels back.

#include "gdi/device_context.h"
#include "gdi/gdi.h"
#include "gdi/pixel_box.h"

#include <cstring>
#include <utility>

using gdi::DeviceContext;
using gdi::FindDeviceContext;
using gdi::Handles;

namespace {

// The largest memory context; cairo's image surfaces stop at this size.
constexpr int kMaxMemoryDCSide = 32767;

// Takes over the caller's surface reference; on failure the wrappers drop the surface and the
// context again. cairo_create reports failure through the context's status, not through a null
// pointer, hence the status check.
HDC InsertContext(gdi::CairoSurface surface) {
    gdi::CairoContext cr(cairo_create(surface.get()));
    // Checked first: a context that selected the stock objects must get its slot.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS || Handles().Full()) {
        return HDC{};
    }
    return HDC{
        Handles().Insert(std::make_unique<DeviceContext>(std::move(surface), std::move(cr)))};
}

bool IsImageSurface(cairo_surface_t* surface) {
    return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
}

// The caller flushes the surface first, as cairo asks before its pixel data is read directly. Both
// accepted formats hold a pixel in 32 bits of native byte order, which the fixed shifts below rely
// on.
COLORREF ReadImagePixel(cairo_surface_t* image, int x, int y) {
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
        return CLR_INVALID;
    }
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(image) ||
        y >= cairo_image_surface_get_height(image)) {
        return CLR_INVALID;
    }
    // The stride is in bytes and may be larger than four times the width, so rows are found by it
    // alone. The product is widened so that it cannot overflow an int on a large image.
    const unsigned char* row = cairo_image_surface_get_data(image) +
                               std::ptrdiff_t(y) * cairo_image_surface_get_stride(image);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, row + std::ptrdiff_t(x) * 4, sizeof pixel);
    unsigned r = (pixel >> 16) & 0xFF;
    unsigned g = (pixel >> 8) & 0xFF;
    unsigned b = pixel & 0xFF;
    // The top byte of an RGB24 pixel is unused and may hold anything, so it is not read as alpha.
    const unsigned alpha = format == CAIRO_FORMAT_ARGB32 ? pixel >> 24 : 0xFF;
    // Fully transparent pixels carry no colour, and the division below needs a nonzero alpha.
    if (alpha == 0) {
        return RGB(0, 0, 0);
    }
    if (alpha != 0xFF) { // premultiplied
        // Undoes the premultiplication, rounding to nearest: a stored 64 at alpha 128 gives (16320
        // + 64) / 128 = 128. A component no larger than alpha cannot come out above 255.
        r = (r * 255 + alpha / 2) / alpha;
        g = (g * 255 + alpha / 2) / alpha;
        b = (b * 255 + alpha / 2) / alpha;
    }
    return RGB(BYTE(r), BYTE(g), BYTE(b));
}

} // namespace

HDC CreateSurfaceDC(cairo_surface_t* surface) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        return HDC{};
    }
    // The context gets a reference of its own, so the caller still owns, and must still drop, the
    // one it came with.
    return InsertContext(gdi::CairoSurface(cairo_surface_reference(surface)));
}

HDC CreateMemoryDC(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxMemoryDCSide || height > kMaxMemoryDCSide) {
        return HDC{};
    }
    gdi::CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
        return HDC{};
    }
    {
        // A new image surface is all zeros, which reads as black in RGB24, so it is painted white
        // here. The scope ends this temporary context before InsertContext makes the lasting one.
        gdi::CairoContext cr(cairo_create(image.get()));
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(image.get());
    return InsertContext(std::move(image));
}

BOOL DeleteDC(HDC dc) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) {
        return FALSE;
    }
    // The table entry goes last, since flushing and letting go of the selections both work through
    // the context it holds.
    context->Flush();
    context->ReleaseSelections();
    return Handles().Delete(dc.value) ? TRUE : FALSE;
}

cairo_surface_t* GetDCSurface(HDC dc) {
    DeviceContext* context = FindDeviceContext(dc);
    return context ? context->Surface() : nullptr;
}

BOOL SaveDCToPng(HDC dc, const char* path) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || !path || !IsImageSurface(context->Surface())) {
        return FALSE;
    }
    context->Flush();
    return cairo_surface_write_to_png(context->Surface(), path) == CAIRO_STATUS_SUCCESS ? TRUE
                                                                                        : FALSE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || !IsImageSurface(context->Surface())) {
        return CLR_INVALID;
    }
    // Drawing that cairo still holds back would otherwise be missing from the pixel read.
    context->Flush();
    return ReadImagePixel(context->Surface(), x, y);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h) {
    DeviceContext* context = FindDeviceContext(dc);
    gdi::GdiObject* object = Handles().Find(h.value);
    // Contexts live in the same handle table as fonts, pens and brushes, so a context's value can
    // be found here and has to be turned away by its kind.
    if (!context || !object || object->Kind() == gdi::ObjectKind::DeviceContext) {
        return HGDIOBJ{};
    }
    return HGDIOBJ{context->Select(h.value, object->Kind())};
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) {
        return CLR_INVALID;
    }
    // With the top byte masked off, a stored colour can never equal CLR_INVALID, which keeps the
    // refusal above distinct from a previous colour set here.
    return std::exchange(context->textColor, color & 0x00FFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) {
        return CLR_INVALID;
    }
    return std::exchange(context->backgroundColor, color & 0x00FFFFFF);
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || (mode != OPAQUE && mode != TRANSPARENT)) {
        // Neither background mode is 0, so 0 can only mean refusal.
        return 0;
    }
    return std::exchange(context->backgroundMode, mode);
}

UINT SetTextAlign(HDC dc, UINT align) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) {
        return GDI_ERROR;
    }
    return std::exchange(context->textAlign, align);
}

BOOL SetClipRect(HDC dc, const RECT* rect) {
    DeviceContext* context = FindDeviceContext(dc);
    if (!context) {
        return FALSE;
    }
    cairo_t* cr = context->Cairo();
    // cairo_clip only narrows the clip in force, so the old one is dropped first; without this,
    // successive calls would intersect. A null rect needs nothing more.
    cairo_reset_clip(cr);
    if (!rect) {
        return TRUE;
    }
    // Not clipped to the surface: the window system may make it larger later.
    const gdi::PixelBox clip =
        gdi::Reachable(gdi::NormalizedBox(rect->left, rect->top, rect->right, rect->bottom));
    // cairo_clip takes the whole current path, so anything left over from earlier drawing would
    // widen the clip.
    cairo_new_path(cr);
    if (clip.Empty()) {
        // An empty box, such as left and right both 10, must hide all drawing rather than lift the
        // limit; a rectangle with no area does that.
        cairo_rectangle(cr, 0, 0, 0, 0);
    } else {
        cairo_rectangle(cr, double(clip.left), double(clip.top), double(clip.right - clip.left),
                        double(clip.bottom - clip.top));
    }
    cairo_clip(cr);
    return TRUE;
}
