#pragma once
// A surface whose window system keeps glyph images of its own: text turned
// by an angle is then drawn by naming images kept there, and only an image
// not yet kept is filled and sent. Turned glyphs are placed at whole pixels,
// so a glyph's image at one escapement is the same wherever it is drawn and
// the text is the same, pixel for pixel, as when it is filled into a mask.
// Drawing thread only, like the surface it is attached to.

#include "gdi/gdi.h"
#include "gdi/pixel_box.h"

#include <cairo.h>
#include <cstdint>
#include <span>

namespace gdi {

// One glyph turned: the sized font's serial (no two sized fonts of the
// process share one), the escapement the turn comes from, and the byte.
struct TurnedGlyphKey {
    std::uint64_t font = 0;
    int escapement = 0;
    unsigned char byte = 0;
    friend bool operator==(const TurnedGlyphKey&, const TurnedGlyphKey&) = default;
};

// A turned glyph's 8-bit coverage, top row first; (left, top) is the image's
// top-left pixel relative to the glyph's origin.
struct TurnedGlyphImage {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // a multiple of 4
    int left = 0;
    int top = 0;
};

// A kept glyph with its origin on the surface, in device pixels.
struct PlacedTurnedGlyph {
    TurnedGlyphKey key;
    int x = 0;
    int y = 0;
};

class TurnedGlyphStore {
public:
    virtual ~TurnedGlyphStore() = default;

    // Whether the image of key is kept.
    virtual bool Holds(const TurnedGlyphKey& key) const = 0;
    enum class KeepResult {
        Kept,
        KeptInPlaceOfAll, // every image kept before was let go to make room
        Refused,          // the text is then drawn through a mask instead
    };
    // Keeps the image under key.
    virtual KeepResult Keep(const TurnedGlyphKey& key, const TurnedGlyphImage& image) = 0;
    // Draws the glyphs, every one kept, in colour over what is there, their
    // coverage added up where glyphs meet, within the clip (device pixels).
    // False when it cannot draw them all, before it drew any.
    virtual bool Draw(std::span<const PlacedTurnedGlyph> glyphs, COLORREF color,
                      std::span<const PixelBox> clip) = 0;
};

// The store of a surface; null when it has none. The attached store must stay
// until it is detached (attach null) or the surface is destroyed.
void AttachTurnedGlyphStore(cairo_surface_t* surface, TurnedGlyphStore* store);
TurnedGlyphStore* TurnedGlyphStoreOf(cairo_surface_t* surface);

} // namespace gdi
