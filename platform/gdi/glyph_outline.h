#pragma once
// A glyph's outline loaded once per size from FreeType and filled turned by
// any angle with FreeType's antialiasing rasteriser: turned text then costs
// no glyph load, no hinting and no glyph cache entry per angle.

#include "gdi/pixel_box.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <optional>
#include <vector>

namespace gdi {

// Points in 26.6 pixels, y up, the glyph's origin at (0, 0).
struct GlyphOutline {
    std::vector<FT_Vector> points;
    std::vector<unsigned char> tags;
    std::vector<short> contours;
    int flags = 0;
    // The control box of the points, which holds all of the glyph's ink.
    FT_BBox box{};
};

// The pixels that the outline's coverage can touch when FillTurnedOutline
// turns it by (cosine, sine) with its origin at (x, y), y down; empty for an
// empty outline.
PixelBox TurnedInkBox(const GlyphOutline& outline, double cosine, double sine, double x, double y);

// The outline of glyph `index` of a face set to its pixel size, hinted as
// cairo hints a glyph it turns (the face's own hinting, then the turn), with
// the bold and oblique that cairo synthesises for the face; nullopt when the
// glyph has no outline.
std::optional<GlyphOutline> LoadGlyphOutline(FT_Face face, unsigned long index, bool emboldened,
                                             bool slanted);

// An 8-bit coverage image, top row first.
struct CoverageMask {
    unsigned char* data;
    int width;
    int height;
    int stride;
};

// Adds the outline's coverage to the mask, turned counterclockwise by the
// angle whose cosine and sine are given, with its origin at (x, y) of the
// mask (y down). scratch holds the turned points between calls.
void FillTurnedOutline(FT_Library library, const GlyphOutline& outline, double cosine, double sine,
                       double x, double y, const CoverageMask& mask,
                       std::vector<FT_Vector>& scratch);

} // namespace gdi
