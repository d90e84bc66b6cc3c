#pragma once
// Turned texts' images kept on the X server, each one glyph of a Render glyph
// set: a label drawn again at an escapement it was drawn at before costs one
// small request, in which the server composites one image, with no mask to
// make; a new one sends its image once. One per window, attached to the
// window's cairo surface (see gdi::TurnedTextStore); it goes with the window.

#include "gdi/turned_text_store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/render.h>
#include <xcb/xcb.h>

namespace x11 {

class ServerGlyphs final : public gdi::TurnedTextStore {
public:
    // What is kept on the server in all, so that a long session's server
    // memory stays bounded: images, and their bytes. Reaching either lets
    // every kept image go.
    static constexpr std::size_t kMostImages = 8 * 1024;
    static constexpr std::size_t kMostIds = 0xffff; // ids are kept in 16 bits
    static constexpr std::size_t kMostBytes = 8 * 1024 * 1024;
    // The largest image and layout kept: larger ones take the mask path.
    static constexpr std::size_t kLargestImageBytes = 16 * 1024;
    static constexpr std::size_t kLongestLayout = 240;
    static constexpr std::size_t kFonts = 4;

    ServerGlyphs(xcb_connection_t* connection, xcb_window_t window, xcb_visualid_t visual,
                 std::size_t mostImages = kMostImages, std::size_t mostBytes = kMostBytes);
    ~ServerGlyphs() override;
    ServerGlyphs(const ServerGlyphs&) = delete;
    ServerGlyphs& operator=(const ServerGlyphs&) = delete;

    // The window went with what the server kept for it (its picture); the
    // images stay. Drawing waits for a window again.
    void WindowGone();
    void WindowRemade(xcb_window_t window);

    DrawResult Draw(const gdi::TurnedTextKey& key, int x, int y, COLORREF color,
                    std::span<const gdi::PixelBox> clip) override;
    bool Keep(const gdi::TurnedTextKey& key, const gdi::TurnedTextImage& image) override;

    // How many times every kept image was let go to make room (for tests).
    int LettingsGo() const { return lettingsGo_; }

private:
    struct Formats {
        xcb_render_pictformat_t a8 = XCB_NONE;
        xcb_render_pictformat_t window = XCB_NONE;
    };

    // Whether the server can keep images; it is asked at the first use.
    bool Ready();
    // The key as bytes, in lookup_; false when it is too long to keep or,
    // unless keeping, its font has nothing kept.
    bool MakeLookupKey(const gdi::TurnedTextKey& key, bool keeping);
    // The kept key whose bytes begin at entry, a slot's value.
    std::string_view KeyAt(std::uint32_t entry) const;
    // The slot that holds key, or the empty one where it would go.
    std::size_t SlotOf(std::string_view key) const;
    std::uint16_t IdAt(std::uint32_t entry) const;
    void Grow();
    void LetGoOfAll();
    bool EnsurePicture();
    void UseColor(COLORREF color);
    // Fills clipRectangles_ from the clip; false where a box cannot be sent.
    bool TakeClip(std::span<const gdi::PixelBox> clip);

    xcb_connection_t* connection_;
    xcb_window_t window_;
    bool windowAlive_ = true;
    xcb_visualid_t visual_;
    bool formatsAsked_ = false;
    std::optional<Formats> formats_; // none where the server cannot keep images
    xcb_render_glyphset_t set_ = XCB_NONE;
    // The kept images' keys, one after another, each as its length (a byte),
    // its bytes and its image's id (two bytes), and an open-addressed table
    // of where each begins, plus one (0: an empty slot), at most three
    // quarters full: some thirty bytes an image, where a map of strings took
    // over a hundred.
    std::string entries_;
    static constexpr std::size_t kTypicalEntryBytes = 32; // a label of six glyphs: 26
    std::vector<std::uint32_t> slots_;
    std::size_t keptImages_ = 0;
    // Fonts named in the keys by their place here; a fifth lets all go.
    std::vector<std::uint64_t> fonts_;
    std::uint16_t nextId_ = 0;
    std::size_t mostImages_;
    std::size_t mostBytes_;
    std::size_t keptBytes_ = 0;
    int lettingsGo_ = 0;
    std::string lookup_; // kept to spare an allocation per draw
    xcb_render_picture_t picture_ = XCB_NONE;
    xcb_render_picture_t source_ = XCB_NONE;
    COLORREF sourceColor_ = 0;
    std::vector<xcb_rectangle_t> clipRectangles_;
    std::optional<std::vector<xcb_rectangle_t>> pictureClip_; // as last set on picture_
};

} // namespace x11
