#pragma once
// Text laid out along an unturned baseline that starts at the origin: one
// glyph per byte of the user's code page, with the sized font's hinted
// (whole-pixel) advances. Control characters take no room.

#include "gdi/sized_font.h"

#include <cairo.h>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gdi {

// The advance of the whole text in pixels.
std::int64_t TextWidth(const SizedFont& font, std::string_view bytes);

// Calls visit(byte, glyph, x) for every drawn glyph whose origin x lies
// between from and to along the baseline.
template <class Visit>
void ForEachGlyphBetween(const SizedFont& font, std::string_view bytes, double from, double to,
                         Visit&& visit) {
    if (!font.CanDraw()) {
        return;
    }
    std::int64_t pen = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const ByteGlyph& glyph = font.GlyphOf(byte);
        const double x = double(pen);
        if (x > to) {
            break;
        }
        if (glyph.drawn && x >= from) {
            visit(byte, glyph, x);
        }
        pen += glyph.advance;
    }
}

// The glyphs whose origins lie between from and to along the baseline; only
// these are made, so a long text far off the surface costs no memory. None
// for a font that cannot draw.
std::vector<cairo_glyph_t> GlyphsBetween(const SizedFont& font, std::string_view bytes, double from,
                                         double to);

} // namespace gdi
