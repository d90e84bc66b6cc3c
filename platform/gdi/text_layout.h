#pragma once
// Text laid out along an unturned baseline that starts at the origin, with
// the sized font's hinted (whole-pixel) advances.

#include "gdi/sized_font.h"

#include <cairo.h>

#include <string_view>
#include <vector>

namespace gdi {

struct TextLine {
    std::vector<cairo_glyph_t> glyphs;  // empty for a font that cannot draw
    int width = 0;                      // advance of the whole text, pixels
};

// Lays out UTF-8 text. A font without a face gives no glyphs and the width of
// its average character per character.
TextLine LayOutText(const SizedFont& font, std::string_view utf8);

} // namespace gdi
