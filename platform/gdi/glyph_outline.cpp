/*
 * Turns a FreeType glyph to any angle and adds its coverage to a mask. LoadGlyphOutline copies the
 * outline out of the face, already hinted, emboldened and sheared, so later turns need no face.
 * TurnedInkBox gives the pixels a turned copy can touch, and FillTurnedOutline rotates the points
 * and has FreeType send spans to AddSpans. Coverage is added to what the mask holds, so a new mask
 * must start at zero. Outlines are y up, masks y down.
 */
#include "gdi/glyph_outline.h"

#include <algorithm>
#include <cmath>

namespace gdi {
namespace {

constexpr double kOne26_6 = 64.0;
// cairo's synthetic oblique: a shear of about 12 degrees.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// FreeType calls this with the spans of one row; user is the mask set in params.user. In a mask 10
// high, y = 0 is the last row, 9.
void AddSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto& mask = *static_cast<const CoverageMask*>(user);
    // FreeType counts rows upward from the bottom of the mask.
    const int row = mask.height - 1 - y;
    if (row < 0 || row >= mask.height) {
        return;
    }
    unsigned char* line = mask.data + row * mask.stride;
    for (int i = 0; i < count; ++i) {
        const int from = std::max(0, int(spans[i].x));
        const int to = std::min(mask.width, int(spans[i].x) + int(spans[i].len));
        for (int x = from; x < to; ++x) {
            // Glyphs that touch add up, as they would drawn one by one.
            line[x] = static_cast<unsigned char>(std::min(255, line[x] + spans[i].coverage));
        }
    }
}

} // namespace

std::optional<GlyphOutline> LoadGlyphOutline(FT_Face face, unsigned long index, bool emboldened,
                                             bool slanted) {
    // Without FT_LOAD_NO_BITMAP a face with embedded bitmaps could return one in place of the
    // outline needed here.
    if (FT_Load_Glyph(face, static_cast<FT_UInt>(index), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) !=
            0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return std::nullopt;
    }
    FT_Outline& loaded = face->glyph->outline;
    if (emboldened) {
        // The scaled em divided by 24, in 26.6 units: at 16 pixels per em that is 1024 / 24 = 42,
        // about two thirds of a pixel. It is applied to x only, so heights stay as they were.
        const FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
        FT_Outline_EmboldenXY(&loaded, strength, 0);
    }
    if (slanted) {
        // In 16.16, x gains about 0.2126 * y: a point 640 units (10 pixels) above the baseline
        // moves right by 136 units.
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(&loaded, &shear);
    }
    GlyphOutline outline;
    // Copied because the glyph slot belongs to the face and the next FT_Load_Glyph overwrites it.
    outline.points.assign(loaded.points, loaded.points + loaded.n_points);
    outline.tags.assign(loaded.tags, loaded.tags + loaded.n_points);
    outline.contours.assign(loaded.contours, loaded.contours + loaded.n_contours);
    outline.flags = loaded.flags;
    // Taken after the bold and the shear, so the box covers the widened shape.
    FT_Outline_Get_CBox(&loaded, &outline.box);
    return outline;
}

PixelBox TurnedInkBox(const GlyphOutline& outline, double cosine, double sine, double x, double y) {
    if (outline.points.empty()) {
        return PixelBox{};
    }
    const FT_BBox& box = outline.box;
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    // The turned corners bound every turned point. A box from (0, 0) to (640, 320) turned by 90
    // degrees at (100, 100) spans x 95 to 100 and y 90 to 100, which the slack below widens to
    // 94..101 and 89..101.
    for (const FT_Pos px : {box.xMin, box.xMax}) {
        for (const FT_Pos py : {box.yMin, box.yMax}) {
            // As FillTurnedOutline turns a point, with y turned down.
            const double dx = (double(px) * cosine - double(py) * sine) / kOne26_6;
            const double dy = (double(px) * sine + double(py) * cosine) / kOne26_6;
            left = std::min(left, x + dx);
            right = std::max(right, x + dx);
            top = std::min(top, y - dy);
            bottom = std::max(bottom, y - dy);
        }
    }
    // A pixel of slack for the rounding of turned points to 26.6.
    const auto pixel = [](double v) { return static_cast<std::int64_t>(v); };
    return PixelBox{pixel(std::floor(left)) - 1, pixel(std::floor(top)) - 1,
                    pixel(std::ceil(right)) + 1, pixel(std::ceil(bottom)) + 1};
}

void FillTurnedOutline(FT_Library library, const GlyphOutline& outline, double cosine, double sine,
                       double x, double y, const CoverageMask& mask,
                       std::vector<FT_Vector>& scratch) {
    if (outline.points.empty()) {
        return;
    }
    // Counterclockwise on the screen is counterclockwise in FreeType's y-up
    // frame, whose origin is the mask's bottom-left corner.
    const double originX = x * kOne26_6;
    // Measures the origin from the mask's bottom: y = 15 in a mask 20 high gives 5 pixels, or 320
    // units.
    const double originY = (mask.height - y) * kOne26_6;
    scratch.resize(outline.points.size());
    for (std::size_t i = 0; i < outline.points.size(); ++i) {
        const double px = double(outline.points[i].x);
        const double py = double(outline.points[i].y);
        scratch[i].x = std::lround(originX + px * cosine - py * sine);
        scratch[i].y = std::lround(originY + px * sine + py * cosine);
    }
    FT_Outline turned{};
    turned.n_points = static_cast<short>(scratch.size());
    turned.n_contours = static_cast<short>(outline.contours.size());
    turned.points = scratch.data();
    // Turning changes only the points, so tags and contours are borrowed from the outline, not
    // copied.
    turned.tags = const_cast<char*>(reinterpret_cast<const char*>(outline.tags.data()));
    turned.contours = const_cast<short*>(outline.contours.data());
    turned.flags = outline.flags;

    FT_Raster_Params params{};
    // DIRECT sends spans to gray_spans instead of a bitmap, and CLIP makes the rasteriser honour
    // clip_box, which is in whole pixels, not 26.6.
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = &AddSpans;
    params.user = const_cast<CoverageMask*>(&mask);
    params.clip_box = FT_BBox{0, 0, mask.width, mask.height};
    FT_Outline_Render(library, &turned, &params);
}

} // namespace gdi
