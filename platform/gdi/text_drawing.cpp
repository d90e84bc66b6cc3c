#include "gdi/text_drawing.h"

#include "gdi/cairo_handles.h"
#include "gdi/pixel_box.h"
#include "gdi/text_layout.h"
#include "gdi/turned_text_store.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gdi {
namespace {

// Glyphs above this em height are filled as outlines instead of being
// rasterised whole into cairo's glyph cache: a 4096-pixel glyph would be a
// 16 MB image of which a small surface shows a corner.
constexpr double kLargestRasterisedEm = 256;
// Mask memory a device context keeps for the next turned text: a label's
// mask, far under a window's.
constexpr std::size_t kKeptMaskBytes = 64 * 1024;
// A text kept whole on the window system has its glyphs within this many
// pixels of the surface's origin, so that the moves between them fit 16 bits.
constexpr std::int64_t kLargestLayoutOffset = 16 * 1024 - 1;
// Longer texts go through a mask, which takes only the glyphs in view.
constexpr std::size_t kLongestStoredText = 64;

// A rectangle in the turned text frame: x along the baseline, y down from it.
struct FrameRect {
    double left;
    double top;
    double right;
    double bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

FrameRect Intersect(const FrameRect& a, const FrameRect& b) {
    return FrameRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

// The text frame for the escapement about (x, y). Counterclockwise on a screen
// whose y runs down: the baseline's direction (1, 0) goes to (cos, -sin).
// Quarter turns are exact, so upright and sideways text stays on the pixel grid.
cairo_matrix_t TurnedFrame(int escapement, int x, int y) {
    double c = 1;
    double s = 0;
    switch (escapement) {
    case 0:
        break;
    case 900:
        c = 0, s = 1;
        break;
    case 1800:
        c = -1, s = 0;
        break;
    case 2700:
        c = 0, s = -1;
        break;
    default: {
        const double radians = escapement * (std::numbers::pi / 1800.0);
        c = std::cos(radians);
        s = std::sin(radians);
    }
    }
    cairo_matrix_t frame;
    cairo_matrix_init(&frame, c, -s, s, c, x, y);
    return frame;
}

// Where the baseline starts, relative to the reference point, in the frame.
void MoveToAlignedOrigin(cairo_t* cr, UINT align, std::int64_t width,
                         const FontPixelMetrics& metrics) {
    double originX = 0;
    if ((align & TA_CENTER) == TA_CENTER) {
        originX = -double(width / 2);
    } else if (align & TA_RIGHT) {
        originX = -double(width);
    }
    double baseline = metrics.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        baseline = 0;
    } else if (align & TA_BOTTOM) {
        baseline = -metrics.descent;
    }
    cairo_translate(cr, originX, baseline);
}

// The drawable area as seen from the frame, a little enlarged: what lies
// outside it cannot show, and what lies inside it is near enough to the
// surface for cairo's fixed-point coordinates.
FrameRect VisibleInFrame(cairo_t* cr) {
    const PixelBox box = DrawableBox(cr);
    const double xs[] = {double(box.left), double(box.right)};
    const double ys[] = {double(box.top), double(box.bottom)};
    FrameRect view{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (double dx : xs) {
        for (double dy : ys) {
            double fx = dx;
            double fy = dy;
            cairo_device_to_user(cr, &fx, &fy);
            view = FrameRect{std::min(view.left, fx), std::min(view.top, fy),
                             std::max(view.right, fx), std::max(view.bottom, fy)};
        }
    }
    constexpr double kSlack = 2;
    return FrameRect{view.left - kSlack, view.top - kSlack, view.right + kSlack,
                     view.bottom + kSlack};
}

void FillFrameRect(cairo_t* cr, const FrameRect& rect) {
    if (rect.Empty()) {
        return;
    }
    cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cr);
}

// How far a glyph's ink can reach from its origin: at most a couple of ems
// and the widest advance.
double InkReach(const SizedFont& font) {
    return 2 * font.EmPixels() + font.Metrics().maxWidth;
}

bool BaselineOutOfView(const SizedFont& font, const FrameRect& view) {
    const double reach = InkReach(font);
    return view.top - reach > 0 || view.bottom + reach < 0;
}

// The glyphs whose ink can reach the view.
std::vector<cairo_glyph_t> GlyphsInView(const SizedFont& font, std::string_view bytes,
                                        const FrameRect& view) {
    if (BaselineOutOfView(font, view)) {
        return {};
    }
    const double reach = InkReach(font);
    return GlyphsBetween(font, bytes, view.left - reach, view.right + reach);
}

bool IsQuarterTurn(int escapement) {
    return escapement % 900 == 0;
}

// A glyph's origin on the surface, rounded to the pixel as glyph images are placed.
struct DeviceOrigin {
    double x;
    double y;
};

DeviceOrigin RoundedDeviceOrigin(cairo_t* cr, double x) {
    double dx = x;
    double dy = 0;
    cairo_user_to_device(cr, &dx, &dy);
    return DeviceOrigin{std::floor(dx + 0.5), std::floor(dy + 0.5)};
}

// Whether the surface's pixels are the device's: no offset, no scale.
bool DeviceIsSurface(cairo_surface_t* surface) {
    double x = 0, y = 0, sx = 1, sy = 1;
    cairo_surface_get_device_offset(surface, &x, &y);
    cairo_surface_get_device_scale(surface, &sx, &sy);
    return x == 0 && y == 0 && sx == 1 && sy == 1;
}

// The clip as whole-pixel rectangles of the device; nullopt when it is not
// made of them.
std::optional<std::vector<PixelBox>> DeviceClipBoxes(cairo_t* cr) {
    CairoStateGuard state(cr);
    cairo_identity_matrix(cr);
    std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> list(
        cairo_copy_clip_rectangle_list(cr), &cairo_rectangle_list_destroy);
    if (!list || list->status != CAIRO_STATUS_SUCCESS) {
        return std::nullopt;
    }
    std::vector<PixelBox> boxes;
    boxes.reserve(static_cast<std::size_t>(list->num_rectangles));
    for (int i = 0; i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const double edges[] = {r.x, r.y, r.x + r.width, r.y + r.height};
        if (std::ranges::any_of(edges, [](double v) { return v != std::floor(v); })) {
            return std::nullopt;
        }
        boxes.push_back(PixelBox{std::int64_t(edges[0]), std::int64_t(edges[1]),
                                 std::int64_t(edges[2]), std::int64_t(edges[3])});
    }
    return boxes;
}

// Turned text through the surface's store: false when the store cannot take
// it, before anything is drawn, and the text then goes through a mask. Each
// glyph lies at its rounded device origin; the text's image holds every
// glyph at its whole-pixel offset from the first one's, the key names the
// glyphs and their moves from one to the next, so an image is the same
// wherever its text lies and is the mask the text would otherwise be filled
// into.
bool DrawTurnedThroughStore(cairo_t* cr, TurnedTextStore& store, const SizedFont& font,
                            int escapement, std::string_view bytes, double cosine, double sine,
                            COLORREF color, std::vector<unsigned char>& memory) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (bytes.size() > kLongestStoredText || !DeviceIsSurface(target)) {
        return false;
    }
    struct PlacedGlyph {
        unsigned char byte;
        std::int64_t x, y; // device pixels
    };
    std::vector<PlacedGlyph> placed;
    placed.reserve(bytes.size());
    bool tooFar = false; // from the surface's origin, for 16-bit coordinates
    ForEachGlyphBetween(
        font, bytes, -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::infinity(),
        [&](unsigned char byte, const ByteGlyph&, double along) {
            const DeviceOrigin at = RoundedDeviceOrigin(cr, along);
            constexpr auto kFar = double(kLargestLayoutOffset);
            if (!(std::abs(at.x) <= kFar && std::abs(at.y) <= kFar)) {
                tooFar = true;
                return;
            }
            placed.push_back(PlacedGlyph{byte, std::int64_t(at.x), std::int64_t(at.y)});
        });
    if (tooFar) {
        return false;
    }
    if (placed.empty()) {
        return true; // nothing drawn
    }
    const PlacedGlyph& first = placed.front();
    // The layout: each glyph's byte and move from the glyph before, in one
    // byte each way where it fits, else after a -128 in two.
    std::string layout;
    layout.reserve(placed.size() * 3);
    const PlacedGlyph* before = &first;
    for (const PlacedGlyph& glyph : placed) {
        const std::int64_t dx = glyph.x - before->x;
        const std::int64_t dy = glyph.y - before->y;
        layout.push_back(static_cast<char>(glyph.byte));
        if (std::abs(dx) <= 127 && std::abs(dy) <= 127) {
            layout.push_back(static_cast<char>(dx));
            layout.push_back(static_cast<char>(dy));
        } else {
            const std::int16_t moves[] = {std::int16_t(dx), std::int16_t(dy)};
            layout.push_back(static_cast<char>(-128));
            layout.append(reinterpret_cast<const char*>(moves), sizeof moves);
        }
        before = &glyph;
    }
    const std::optional<std::vector<PixelBox>> clip = DeviceClipBoxes(cr);
    if (!clip) {
        return false;
    }
    const TurnedTextKey key{font.Serial(), escapement, layout};
    const int x = static_cast<int>(first.x);
    const int y = static_cast<int>(first.y);
    // What cairo has drawn so far comes first.
    cairo_surface_flush(target);
    switch (store.Draw(key, x, y, color, *clip)) {
    case TurnedTextStore::DrawResult::Drawn:
        return true;
    case TurnedTextStore::DrawResult::Refused:
        return false;
    case TurnedTextStore::DrawResult::NotKept:
        break;
    }
    // The image's box: every glyph's ink, seen from the first glyph's origin.
    std::optional<PixelBox> box;
    for (const PlacedGlyph& glyph : placed) {
        const PixelBox ink =
            font.TurnedGlyphBox(glyph.byte, cosine, sine, double(glyph.x - x), double(glyph.y - y));
        if (ink.Empty()) {
            continue;
        }
        box = box ? PixelBox{std::min(box->left, ink.left), std::min(box->top, ink.top),
                             std::max(box->right, ink.right), std::max(box->bottom, ink.bottom)}
                  : ink;
    }
    if (!box) {
        return true; // no ink at all
    }
    const std::int64_t width = box->right - box->left;
    const std::int64_t height = box->bottom - box->top;
    if (width > kLargestLayoutOffset || height > kLargestLayoutOffset) {
        return false;
    }
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, static_cast<int>(width));
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (stride <= 0 || size > kKeptMaskBytes) {
        return false;
    }
    memory.assign(size, 0);
    const CoverageMask coverage{memory.data(), static_cast<int>(width), static_cast<int>(height),
                                stride};
    for (const PlacedGlyph& glyph : placed) {
        font.FillTurnedGlyph(glyph.byte, cosine, sine, double(glyph.x - x - box->left),
                             double(glyph.y - y - box->top), coverage);
    }
    const TurnedTextImage image{
        memory.data(), static_cast<int>(width),     static_cast<int>(height),
        stride,        static_cast<int>(box->left), static_cast<int>(box->top)};
    return store.Keep(key, image) &&
           store.Draw(key, x, y, color, *clip) == TurnedTextStore::DrawResult::Drawn;
}

// Text at any other angle: each glyph's outline, made once per size, turned
// and placed at its rounded origin, filled into a mask in memory, which is
// then painted in the text colour. No glyph is rendered (and hinted) anew for
// every angle, and every kind of surface gets the same pixels.
void FillTurnedGlyphs(cairo_t* cr, const SizedFont& font, int escapement, std::string_view bytes,
                      const FrameRect& view, COLORREF color,
                      std::vector<unsigned char>& maskMemory) {
    if (BaselineOutOfView(font, view)) {
        return;
    }
    const double reach = InkReach(font);
    const PixelBox drawable = DrawableBox(cr);
    cairo_matrix_t turn;
    cairo_get_matrix(cr, &turn);
    // The frame's first column is the baseline's direction (cos, -sin).
    const double cosine = turn.xx;
    const double sine = -turn.yx;
    if (TurnedTextStore* store = TurnedTextStoreOf(cairo_get_target(cr));
        store && DrawTurnedThroughStore(cr, *store, font, escapement, bytes, cosine, sine, color,
                                        maskMemory)) {
        return;
    }
    // The mask holds the turned glyphs' ink and no more: it is sent to the
    // window system and composited whole on every press.
    std::int64_t left = drawable.right, top = drawable.bottom;
    std::int64_t right = drawable.left, bottom = drawable.top;
    ForEachGlyphBetween(font, bytes, view.left - reach, view.right + reach,
                        [&](unsigned char byte, const ByteGlyph&, double x) {
                            const DeviceOrigin at = RoundedDeviceOrigin(cr, x);
                            const PixelBox ink =
                                font.TurnedGlyphBox(byte, cosine, sine, at.x, at.y);
                            if (ink.Empty()) {
                                return;
                            }
                            left = std::min(left, ink.left);
                            top = std::min(top, ink.top);
                            right = std::max(right, ink.right);
                            bottom = std::max(bottom, ink.bottom);
                        });
    // Glyphs far off the surface only reach it through the drawable box.
    const auto clamp = [](std::int64_t v, std::int64_t low, std::int64_t high) {
        return static_cast<int>(std::clamp(v, low, high));
    };
    const int maskLeft = clamp(left, drawable.left, drawable.right);
    const int maskTop = clamp(top, drawable.top, drawable.bottom);
    const int maskRight = clamp(right, drawable.left, drawable.right);
    const int maskBottom = clamp(bottom, drawable.top, drawable.bottom);
    if (maskLeft >= maskRight || maskTop >= maskBottom) {
        return;
    }
    const int width = maskRight - maskLeft;
    const int height = maskBottom - maskTop;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    const auto bytesNeeded = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // A label's mask reuses the context's memory; a larger one has its own.
    std::vector<unsigned char> ownMemory;
    std::vector<unsigned char>& memory = bytesNeeded <= kKeptMaskBytes ? maskMemory : ownMemory;
    if (memory.size() < bytesNeeded) {
        memory.resize(bytesNeeded);
    }
    std::fill_n(memory.begin(), bytesNeeded, 0);
    CairoSurface mask(
        cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_A8, width, height, stride));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    const CoverageMask coverage{memory.data(), width, height, stride};
    ForEachGlyphBetween(font, bytes, view.left - reach, view.right + reach,
                        [&](unsigned char byte, const ByteGlyph&, double x) {
                            const DeviceOrigin at = RoundedDeviceOrigin(cr, x);
                            font.FillTurnedGlyph(byte, cosine, sine, at.x - maskLeft,
                                                 at.y - maskTop, coverage);
                        });
    cairo_surface_mark_dirty(mask.get());
    CairoStateGuard state(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask.get(), maskLeft, maskTop);
    // Nothing may keep the surface, and with it the memory, past this call.
    cairo_surface_finish(mask.get());
}

void ShowGlyphs(cairo_t* cr, const SizedFont& font, const std::vector<cairo_glyph_t>& glyphs) {
    if (glyphs.empty()) {
        return;
    }
    cairo_set_scaled_font(cr, font.Scaled());
    if (font.EmPixels() > kLargestRasterisedEm) {
        cairo_new_path(cr);
        cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_fill(cr);
    } else {
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
}

} // namespace

void DrawTextLine(const DeviceContext& dc, int x, int y, std::string_view bytes) {
    const FontObject& font = dc.Font();
    const SizedFont& sized = font.Sized();
    const FontPixelMetrics& metrics = sized.Metrics();
    const LOGFONTA& lf = font.LogFont();
    cairo_t* cr = dc.Cairo();
    CairoStateGuard state(cr);

    const cairo_matrix_t frame = TurnedFrame(font.Escapement(), x, y);
    cairo_set_matrix(cr, &frame);
    const std::int64_t advance = TextWidth(sized, bytes);
    MoveToAlignedOrigin(cr, dc.textAlign, advance, metrics);
    const FrameRect view = VisibleInFrame(cr);
    const double width = double(advance);

    if (dc.backgroundMode == OPAQUE) {
        SetSourceColor(cr, dc.backgroundColor);
        FillFrameRect(
            cr,
            Intersect(FrameRect{0, -double(metrics.ascent), width, double(metrics.descent)}, view));
    }
    SetSourceColor(cr, dc.textColor);
    if (IsQuarterTurn(font.Escapement()) || sized.EmPixels() > kLargestRasterisedEm) {
        ShowGlyphs(cr, sized, GlyphsInView(sized, bytes, view));
    } else if (sized.CanDraw()) {
        FillTurnedGlyphs(cr, sized, font.Escapement(), bytes, view, dc.textColor, dc.MaskMemory());
    }
    if (lf.lfUnderline) {
        const double top = metrics.underlineOffset;
        FillFrameRect(cr,
                      Intersect(FrameRect{0, top, width, top + metrics.underlineThickness}, view));
    }
    if (lf.lfStrikeOut) {
        const double top = -double(metrics.strikeoutOffset);
        FillFrameRect(cr,
                      Intersect(FrameRect{0, top, width, top + metrics.strikeoutThickness}, view));
    }
}

} // namespace gdi
