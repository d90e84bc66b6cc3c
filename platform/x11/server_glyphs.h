#pragma once
// Turned glyph images kept on the X server, in Render glyph sets: a label
// drawn again at an escapement it was drawn at before costs one small
// request, and a new one sends only its glyphs' images, no mask of the whole
// text. One per window, attached to the window's cairo surface (see
// gdi::TurnedGlyphStore); it goes with the window.

#include "gdi/turned_glyph_store.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>
#include <xcb/render.h>
#include <xcb/xcb.h>

namespace x11 {

class ServerGlyphs final : public gdi::TurnedGlyphStore {
public:
    // Escapements kept: one turn of tenths of a degree; others take the mask path.
    static constexpr int kEscapements = 3600;
    // Distinct bytes kept per font, and fonts kept at once.
    static constexpr int kBytesPerFont = 32;
    static constexpr std::size_t kFonts = 4;
    // Images kept on the server in all, so that a long session's server memory
    // stays bounded (a label's glyph is a few hundred bytes there); reaching
    // it lets every kept image go.
    static constexpr std::size_t kMostGlyphs = 24 * 1024;
    // The largest image sent: glyphs of larger text take the mask path.
    static constexpr std::size_t kLargestImageBytes = 16 * 1024;

    ServerGlyphs(xcb_connection_t* connection, xcb_window_t window, xcb_visualid_t visual,
                 std::size_t mostGlyphs = kMostGlyphs);
    ~ServerGlyphs() override;
    ServerGlyphs(const ServerGlyphs&) = delete;
    ServerGlyphs& operator=(const ServerGlyphs&) = delete;

    // The window went with what the server kept for it (its picture); the
    // glyphs stay. Drawing waits for a window again.
    void WindowGone();
    void WindowRemade(xcb_window_t window);

    bool Holds(const gdi::TurnedGlyphKey& key) const override;
    KeepResult Keep(const gdi::TurnedGlyphKey& key, const gdi::TurnedGlyphImage& image) override;
    bool Draw(std::span<const gdi::PlacedTurnedGlyph> glyphs, COLORREF color,
              std::span<const gdi::PixelBox> clip) override;

private:
    struct Formats {
        xcb_render_pictformat_t a8 = XCB_NONE;
        xcb_render_pictformat_t window = XCB_NONE;
    };
    // Images kept but not yet sent: a new label's glyphs go in one request,
    // sent before anything draws with them or their set goes.
    struct PendingImages {
        xcb_render_glyphset_t set = XCB_NONE;
        std::vector<std::uint32_t> ids;
        std::vector<xcb_render_glyphinfo_t> infos;
        std::vector<std::uint8_t> data;
    };
    static constexpr std::size_t kMostPendingBytes = 64 * 1024;

    struct FontGlyphs {
        std::uint64_t font = 0;
        xcb_render_glyphset_t set = XCB_NONE;
        std::array<std::int8_t, 256> slotOfByte{}; // -1: none yet
        int slotsUsed = 0;
        std::vector<std::uint32_t> keptSlots; // per escapement, a bit per slot
        std::uint64_t lastUse = 0;
    };

    // Whether the server can keep glyphs; it is asked at the first use.
    bool Ready();
    const FontGlyphs* Find(std::uint64_t font) const;
    FontGlyphs* Find(std::uint64_t font);
    FontGlyphs& Make(std::uint64_t font);
    void LetGoOfAll();
    void FreeGlyphSet(xcb_render_glyphset_t set);
    void SendPending();
    // Fills clipRectangles_ from the clip; false where a box cannot be sent.
    bool TakeClip(std::span<const gdi::PixelBox> clip);
    bool EnsurePicture();
    void UseColor(COLORREF color);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    bool windowAlive_ = true;
    xcb_visualid_t visual_;
    bool formatsAsked_ = false;
    std::optional<Formats> formats_; // none where the server cannot keep glyphs
    std::vector<FontGlyphs> fonts_;
    std::size_t mostGlyphs_;
    std::size_t keptGlyphs_ = 0;
    std::uint64_t uses_ = 0;
    xcb_render_picture_t picture_ = XCB_NONE;
    xcb_render_picture_t source_ = XCB_NONE;
    COLORREF sourceColor_ = 0;
    std::vector<std::uint8_t> commands_;
    PendingImages pending_;
    std::vector<xcb_rectangle_t> clipRectangles_;
    std::optional<std::vector<xcb_rectangle_t>> pictureClip_; // as last set on picture_
};

} // namespace x11
