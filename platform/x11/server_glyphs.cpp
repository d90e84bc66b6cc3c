/*
 * Keeps text images as glyphs of one alpha-only glyph set on the server and draws one by
 * compositing a solid colour through it. Draw looks for the key and answers NotKept when there is
 * no image; Keep uploads an image, after which Draw finds that key. Both write the key's bytes to
 * lookup_, then search slots_, whose values are positions in entries_. Font places, glyph ids,
 * entries and slots refer to one another, so they are dropped together. The glyph set outlives the
 * window, while the destination picture goes with it.
 */
#include "x11/server_glyphs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

namespace x11 {
namespace {

using Reply = std::unique_ptr<xcb_render_query_pict_formats_reply_t, decltype(&std::free)>;

bool IsA8(const xcb_render_pictforminfo_t& info) {
    // Depth 8 alone would also match formats with colour channels, so their masks must be 0 and
    // alpha must fill the byte.
    const xcb_render_directformat_t& d = info.direct;
    return info.type == XCB_RENDER_PICT_TYPE_DIRECT && info.depth == 8 && d.alpha_mask == 0xff &&
           d.alpha_shift == 0 && d.red_mask == 0 && d.green_mask == 0 && d.blue_mask == 0;
}

xcb_render_pictformat_t FindA8(const xcb_render_query_pict_formats_reply_t& reply) {
    for (auto it = xcb_render_query_pict_formats_formats_iterator(&reply); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        if (IsA8(*it.data)) {
            return it.data->id;
        }
    }
    return XCB_NONE;
}

xcb_render_pictformat_t FindVisualFormat(const xcb_render_query_pict_formats_reply_t& reply,
                                         xcb_visualid_t visual) {
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(&reply); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto v = xcb_render_pictdepth_visuals_iterator(depth.data); v.rem;
                 xcb_render_pictvisual_next(&v)) {
                if (v.data->visual == visual) {
                    return v.data->format;
                }
            }
        }
    }
    // Ready takes XCB_NONE as a visual that cannot be drawn on.
    return XCB_NONE;
}

// The server's 16-bit channel for an 8-bit one, as cairo sends its colours.
std::uint16_t Channel16(unsigned value) {
    // Repeats the byte in both halves: 0xff gives 0xffff and 0x80 gives 0x8080, where a shift by 8
    // would leave white at 0xff00.
    return static_cast<std::uint16_t>(value * 0x101);
}

bool FitsInt16(std::int64_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

bool SameRectangle(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The head of one element of a glyph request: how many glyph ids follow and
// the move to the first one's origin.
struct GlyphElement {
    // Sent as raw bytes, so order and sizes are the protocol's: one byte, three of padding, two
    // 16-bit moves.
    std::uint8_t count;
    std::uint8_t pad[3];
    std::int16_t deltaX;
    std::int16_t deltaY;
};
static_assert(sizeof(GlyphElement) == 8);

} // namespace

// The cap on mostImages keeps nextId_ from wrapping within one glyph set, where a second image
// would take over an id still in use.
ServerGlyphs::ServerGlyphs(xcb_connection_t* connection, xcb_window_t window, xcb_visualid_t visual,
                           std::size_t mostImages, std::size_t mostBytes)
    : connection_(connection), window_(window), visual_(visual),
      mostImages_(std::min(mostImages, kMostIds)), mostBytes_(mostBytes) {}

ServerGlyphs::~ServerGlyphs() {
    LetGoOfAll();
    if (source_ != XCB_NONE) {
        xcb_render_free_picture(connection_, source_);
    }
    if (picture_ != XCB_NONE && windowAlive_) {
        xcb_render_free_picture(connection_, picture_);
    }
}

void ServerGlyphs::WindowGone() {
    // The server freed the window's pictures with it.
    picture_ = XCB_NONE;
    pictureClip_.reset();
    windowAlive_ = false;
}

// Expects WindowGone to have run for the old window: EnsurePicture makes a new picture only when
// picture_ is XCB_NONE.
void ServerGlyphs::WindowRemade(xcb_window_t window) {
    window_ = window;
    windowAlive_ = true;
}

bool ServerGlyphs::Ready() {
    if (formatsAsked_) {
        return formats_.has_value();
    }
    // Set before asking, so that a failure is remembered too and later draws don't repeat the
    // blocking round trip.
    formatsAsked_ = true;
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection_, &xcb_render_id);
    if (!render || !render->present) {
        return false;
    }
    Reply reply(xcb_render_query_pict_formats_reply(
                    connection_, xcb_render_query_pict_formats(connection_), nullptr),
                &std::free);
    if (!reply) {
        return false;
    }
    const Formats found{FindA8(*reply), FindVisualFormat(*reply, visual_)};
    // Both are needed: a8 for the glyph set, window for the picture drawn on.
    if (found.a8 != XCB_NONE && found.window != XCB_NONE) {
        formats_ = found;
    }
    return formats_.has_value();
}

// The bytes are the font's place in fonts_, the escapement, then the layout. An entry stores their
// length in one byte, so with 240 for the layout and 1 for the font, 14 are left for the
// escapement.
bool ServerGlyphs::MakeLookupKey(const gdi::TurnedTextKey& key, bool keeping) {
    if (key.layout.size() > kLongestLayout) {
        return false;
    }
    auto font = std::ranges::find(fonts_, key.font);
    if (font == fonts_.end()) {
        if (!keeping) {
            return false; // nothing kept of this font
        }
        // Kept keys name fonts by place, so a place cannot be reused while entries remain. After
        // this the new font gets place 0, and slots_ is empty, which is why Keep checks the
        // table's size only afterwards.
        if (fonts_.size() == kFonts) {
            LetGoOfAll();
            ++lettingsGo_;
        }
        fonts_.push_back(key.font);
        // Found anew, as push_back may have moved the elements.
        font = fonts_.end() - 1;
    }
    lookup_.clear();
    lookup_.push_back(static_cast<char>(font - fonts_.begin()));
    lookup_.append(reinterpret_cast<const char*>(&key.escapement), sizeof key.escapement);
    lookup_.append(key.layout);
    return true;
}

std::string_view ServerGlyphs::KeyAt(std::uint32_t entry) const {
    // An entry is the length byte's position plus one, which is also where the key begins: the
    // first has its length at 0, its key at 1 and the slot value 1. Without the unsigned cast a
    // length above 127 could turn negative.
    const auto length = static_cast<unsigned char>(entries_[entry - 1]);
    return std::string_view(entries_).substr(entry, length);
}

std::size_t ServerGlyphs::SlotOf(std::string_view key) const {
    // Works as a mask because the table's size is a power of two; the table must not be empty.
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = std::hash<std::string_view>{}(key)&mask;; slot = (slot + 1) & mask) {
        const std::uint32_t entry = slots_[slot];
        // Linear probing ends here at the latest on an empty slot, which the three-quarters limit
        // guarantees. Single keys are never removed, so an empty slot proves that the key is
        // absent.
        if (entry == 0 || KeyAt(entry) == key) {
            return slot;
        }
    }
}

std::uint16_t ServerGlyphs::IdAt(std::uint32_t entry) const {
    const std::string_view key = KeyAt(entry);
    std::uint16_t id = 0;
    // Copied, as the id follows a key of any length and may be unaligned.
    std::memcpy(&id, key.data() + key.size(), sizeof id);
    return id;
}

void ServerGlyphs::Grow() {
    const std::vector<std::uint32_t> old = std::exchange(slots_, {});
    // The new table must be in place before the loop, because SlotOf probes slots_. Entries keep
    // their values; only their slots change.
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    for (const std::uint32_t entry : old) {
        if (entry != 0) {
            slots_[SlotOf(KeyAt(entry))] = entry;
        }
    }
}

void ServerGlyphs::LetGoOfAll() {
    if (set_ != XCB_NONE) {
        xcb_render_free_glyph_set(connection_, set_);
        set_ = XCB_NONE;
    }
    entries_ = {};
    slots_ = {};
    keptImages_ = 0;
    fonts_.clear();
    keptBytes_ = 0;
    // Ids may start over because the next image goes into a new glyph set.
    nextId_ = 0;
}

bool ServerGlyphs::Keep(const gdi::TurnedTextKey& key, const gdi::TurnedTextImage& image) {
    // A negative size makes this product meaningless, but the tests on width, height and stride
    // reject it before bytes is used.
    const auto bytes = static_cast<std::size_t>(image.stride) * std::size_t(image.height);
    // Render pads rows of 8-bit glyphs to 4 bytes, hence the stride test. Ready comes last, so
    // that an image refused for its shape asks nothing of the server.
    if (image.width <= 0 || image.height <= 0 || image.width > 0xffff || image.height > 0xffff ||
        image.stride % 4 != 0 || image.stride < image.width || bytes > kLargestImageBytes ||
        !FitsInt16(-std::int64_t(image.left)) || !FitsInt16(-std::int64_t(image.top)) || !Ready()) {
        return false;
    }
    // With the default limits, 512 images of 16 KiB fill the 8 MiB exactly and the next one lets
    // all go.
    if (keptImages_ >= mostImages_ || keptBytes_ + bytes > mostBytes_) {
        LetGoOfAll();
        ++lettingsGo_;
    }
    if (!MakeLookupKey(key, true)) {
        return false;
    }
    // With 64 slots the 48th image still fits (192 > 192 is false) and the 49th doubles the table;
    // an empty table grows to 64 at the first image. This must precede SlotOf, as growing moves
    // the slots.
    if ((keptImages_ + 1) * 4 > slots_.size() * 3) {
        Grow();
    }
    const std::size_t slot = SlotOf(lookup_);
    if (slots_[slot] != 0) {
        return true; // kept already
    }
    if (set_ == XCB_NONE) {
        set_ = xcb_generate_id(connection_);
        xcb_render_create_glyph_set(connection_, set_, formats_->a8);
        // Room for a full store's labels at once: growing by doubling would
        // leave the smaller blocks behind, resident in the heap.
        entries_.reserve(mostImages_ * kTypicalEntryBytes);
    }
    const std::uint16_t id = nextId_++;
    const std::uint32_t glyph = id;
    // The advances stay 0, since no glyph follows in the same request.
    xcb_render_glyphinfo_t info{};
    info.width = static_cast<std::uint16_t>(image.width);
    info.height = static_cast<std::uint16_t>(image.height);
    // The origin, seen from the image's top-left pixel.
    info.x = static_cast<std::int16_t>(-image.left);
    info.y = static_cast<std::int16_t>(-image.top);
    xcb_render_add_glyphs(connection_, set_, 1, &glyph, &info, static_cast<std::uint32_t>(bytes),
                          image.data);
    entries_.push_back(static_cast<char>(lookup_.size()));
    // Taken after the length byte and before the key, so that it is the position KeyAt expects.
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    entries_ += lookup_;
    entries_.append(reinterpret_cast<const char*>(&id), sizeof id);
    ++keptImages_;
    keptBytes_ += bytes;
    return true;
}

// One box beyond the 16-bit fields fails the whole clip, leaving the list half filled, so the
// caller must not use it then. No boxes, or only empty ones, give true and an empty list.
bool ServerGlyphs::TakeClip(std::span<const gdi::PixelBox> clip) {
    clipRectangles_.clear();
    for (const gdi::PixelBox& box : clip) {
        if (box.Empty()) {
            continue;
        }
        if (!FitsInt16(box.left) || !FitsInt16(box.top) || box.right - box.left > 0xffff ||
            box.bottom - box.top > 0xffff) {
            return false;
        }
        clipRectangles_.push_back(
            xcb_rectangle_t{static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
                            static_cast<std::uint16_t>(box.right - box.left),
                            static_cast<std::uint16_t>(box.bottom - box.top)});
    }
    return true;
}

bool ServerGlyphs::EnsurePicture() {
    if (!windowAlive_) {
        return false;
    }
    if (picture_ == XCB_NONE) {
        picture_ = xcb_generate_id(connection_);
        // Reads formats_, so Ready must have returned true before.
        xcb_render_create_picture(connection_, picture_, window_, formats_->window, 0, nullptr);
        // A new picture has no clip, whatever was set on the last one.
        pictureClip_.reset();
    }
    return true;
}

void ServerGlyphs::UseColor(COLORREF color) {
    // The colour alone is not enough: sourceColor_ starts at 0, which is also black, before any
    // source exists.
    if (source_ != XCB_NONE && sourceColor_ == color) {
        return;
    }
    if (source_ != XCB_NONE) {
        xcb_render_free_picture(connection_, source_);
    }
    source_ = xcb_generate_id(connection_);
    const xcb_render_color_t rgba{Channel16(GetRValue(color)), Channel16(GetGValue(color)),
                                  Channel16(GetBValue(color)), 0xffff};
    xcb_render_create_solid_fill(connection_, source_, rgba);
    sourceColor_ = color;
}

gdi::TurnedTextStore::DrawResult ServerGlyphs::Draw(const gdi::TurnedTextKey& key, int x, int y,
                                                    COLORREF color,
                                                    std::span<const gdi::PixelBox> clip) {
    if (!FitsInt16(x) || !FitsInt16(y) || !Ready()) {
        return DrawResult::Refused;
    }
    // Checked here as well because MakeLookupKey's false would come out below as NotKept, inviting
    // a Keep that must fail.
    if (key.layout.size() > kLongestLayout) {
        return DrawResult::Refused;
    }
    // 0 stands for a font with nothing kept, no table yet, or an empty slot. The emptiness test
    // keeps SlotOf from indexing a table of size 0.
    const std::uint32_t entry =
        !MakeLookupKey(key, false) || slots_.empty() ? 0 : slots_[SlotOf(lookup_)];
    if (entry == 0) {
        return DrawResult::NotKept;
    }
    if (!TakeClip(clip) || !EnsurePicture()) {
        return DrawResult::Refused;
    }
    if (clipRectangles_.empty()) {
        return DrawResult::Drawn; // nothing of the surface may be drawn on
    }
    UseColor(color);
    // The picture is this store's alone, so its clip is what was last set.
    if (!pictureClip_ || !std::ranges::equal(*pictureClip_, clipRectangles_, SameRectangle)) {
        xcb_render_set_picture_clip_rectangles(connection_, picture_, 0, 0,
                                               static_cast<std::uint32_t>(clipRectangles_.size()),
                                               clipRectangles_.data());
        pictureClip_ = clipRectangles_;
    }
    // One image: composited straight onto the window, as its coverage is
    // already the text's whole mask.
    struct {
        // One glyph with its id right behind the head. The move starts from 0, 0, so x and y are
        // the text origin's position in the window.
        GlyphElement element;
        std::uint32_t id;
    } command{{1, {}, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, IdAt(entry)};
    static_assert(sizeof command == 12);
    xcb_render_composite_glyphs_32(connection_, XCB_RENDER_PICT_OP_OVER, source_, picture_,
                                   XCB_NONE, set_, 0, 0, sizeof command,
                                   reinterpret_cast<const std::uint8_t*>(&command));
    return DrawResult::Drawn;
}

} // namespace x11
