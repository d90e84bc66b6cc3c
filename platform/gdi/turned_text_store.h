#pragma once
// A surface whose window system keeps images of its own: a text turned by an
// angle is filled once, whole, into an image the window system keeps, and
// drawn again by naming it. Turned glyphs are placed at whole pixels, so the
// image of glyphs at the same offsets from each other is the same wherever
// they lie, and it is the very mask the text is otherwise filled into.
// Drawing thread only, like the surface it is attached to.

#include "gdi/gdi.h"
#include "gdi/pixel_box.h"

#include <cairo.h>
#include <cstdint>
#include <span>
#include <string_view>

namespace gdi {

// One turned text: the sized font's serial (no two sized fonts of the process
// share one), the escapement the turn comes from, and the layout: each
// glyph's byte and whole-pixel move from the glyph before, as bytes that the
// store compares and keeps, never reads.
struct TurnedTextKey {
    std::uint64_t font = 0;
    int escapement = 0;
    std::string_view layout;
};

// A turned text's 8-bit coverage, top row first; (left, top) is the image's
// top-left pixel relative to the first glyph's origin.
struct TurnedTextImage {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // a multiple of 4
    int left = 0;
    int top = 0;
};

class TurnedTextStore {
public:
    virtual ~TurnedTextStore() = default;

    enum class DrawResult {
        Drawn,
        NotKept, // keep the image, then draw again
        Refused, // the text is then drawn through a mask instead
    };
    // Draws the kept image of key with the first glyph's origin at (x, y),
    // device pixels, in colour over what is there, within the clip.
    virtual DrawResult Draw(const TurnedTextKey& key, int x, int y, COLORREF color,
                            std::span<const PixelBox> clip) = 0;
    // Keeps the image under key; false when the store cannot take it.
    virtual bool Keep(const TurnedTextKey& key, const TurnedTextImage& image) = 0;
};

// The store of a surface; null when it has none. The attached store must stay
// until it is detached (attach null) or the surface is destroyed.
void AttachTurnedTextStore(cairo_surface_t* surface, TurnedTextStore* store);
TurnedTextStore* TurnedTextStoreOf(cairo_surface_t* surface);

} // namespace gdi
