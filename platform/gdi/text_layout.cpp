/*
 * Measures a line of bytes and turns its drawn part into cairo glyphs, both from the per-byte
 * advances of the sized font.
 */
#include "gdi/text_layout.h"

namespace gdi {

std::int64_t TextWidth(const SizedFont& font, std::string_view bytes) {
    // Sixty-four bits, so the sum over a very long text does not overflow.
    std::int64_t width = 0;
    for (const char c : bytes) {
        width += font.GlyphOf(static_cast<unsigned char>(c)).advance;
    }
    return width;
}

std::vector<cairo_glyph_t> GlyphsBetween(const SizedFont& font, std::string_view bytes, double from,
                                         double to) {
    std::vector<cairo_glyph_t> glyphs;
    ForEachGlyphBetween(font, bytes, from, to,
                        [&](unsigned char, const ByteGlyph& glyph, double x) {
                            glyphs.push_back(cairo_glyph_t{glyph.index, x, 0});
                        });
    return glyphs;
}

} // namespace gdi
