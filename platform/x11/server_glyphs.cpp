#include "x11/server_glyphs.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace x11 {
namespace {

using Reply = std::unique_ptr<xcb_render_query_pict_formats_reply_t, decltype(&std::free)>;

bool IsA8(const xcb_render_pictforminfo_t& info) {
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
    return XCB_NONE;
}

// The server's 16-bit channel for an 8-bit one, as cairo sends its colours.
std::uint16_t Channel16(unsigned value) {
    return static_cast<std::uint16_t>(value * 0x101);
}

bool FitsInt16(std::int64_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() &&
           v <= std::numeric_limits<std::int16_t>::max();
}

std::uint32_t GlyphId(int escapement, int slot) {
    return static_cast<std::uint32_t>(escapement) * ServerGlyphs::kBytesPerFont +
           static_cast<std::uint32_t>(slot);
}

// The head of one element of a glyph request: how many glyph ids follow and
// the move to the first one's origin.
struct GlyphElement {
    std::uint8_t count;
    std::uint8_t pad[3];
    std::int16_t deltaX;
    std::int16_t deltaY;
};
static_assert(sizeof(GlyphElement) == 8);

bool SameRectangle(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A run of glyphs sent in one request: the server adds their coverage up
// in one mask, as text filled into one mask is, only within a request.
constexpr std::size_t kMostGlyphsPerDraw = 4096;

} // namespace

ServerGlyphs::ServerGlyphs(xcb_connection_t* connection, xcb_window_t window, xcb_visualid_t visual,
                           std::size_t mostGlyphs)
    : connection_(connection), window_(window), visual_(visual), mostGlyphs_(mostGlyphs) {}

ServerGlyphs::~ServerGlyphs() {
    pending_ = {}; // its sets go unused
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

void ServerGlyphs::WindowRemade(xcb_window_t window) {
    window_ = window;
    windowAlive_ = true;
}

bool ServerGlyphs::Ready() {
    if (formatsAsked_) {
        return formats_.has_value();
    }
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
    if (found.a8 != XCB_NONE && found.window != XCB_NONE) {
        formats_ = found;
    }
    return formats_.has_value();
}

const ServerGlyphs::FontGlyphs* ServerGlyphs::Find(std::uint64_t font) const {
    const auto it = std::ranges::find(fonts_, font, &FontGlyphs::font);
    return it == fonts_.end() ? nullptr : &*it;
}

ServerGlyphs::FontGlyphs* ServerGlyphs::Find(std::uint64_t font) {
    const auto it = std::ranges::find(fonts_, font, &FontGlyphs::font);
    return it == fonts_.end() ? nullptr : &*it;
}

bool ServerGlyphs::Holds(const gdi::TurnedGlyphKey& key) const {
    if (key.escapement < 0 || key.escapement >= kEscapements) {
        return false;
    }
    const FontGlyphs* font = Find(key.font);
    if (!font) {
        return false;
    }
    const int slot = font->slotOfByte[key.byte];
    return slot >= 0 && (font->keptSlots[std::size_t(key.escapement)] >> slot & 1u) != 0;
}

ServerGlyphs::FontGlyphs& ServerGlyphs::Make(std::uint64_t font) {
    if (fonts_.size() == kFonts) {
        // The font drawn with longest ago makes room.
        const auto oldest = std::ranges::min_element(fonts_, {}, &FontGlyphs::lastUse);
        FreeGlyphSet(oldest->set);
        std::size_t dropped = 0;
        for (const std::uint32_t bits : oldest->keptSlots) {
            dropped += static_cast<std::size_t>(std::popcount(bits));
        }
        keptGlyphs_ -= dropped;
        fonts_.erase(oldest);
    }
    FontGlyphs& made = fonts_.emplace_back();
    made.font = font;
    made.set = xcb_generate_id(connection_);
    xcb_render_create_glyph_set(connection_, made.set, formats_->a8);
    made.slotOfByte.fill(-1);
    made.keptSlots.assign(kEscapements, 0);
    return made;
}

void ServerGlyphs::LetGoOfAll() {
    for (const FontGlyphs& font : fonts_) {
        FreeGlyphSet(font.set);
    }
    fonts_.clear();
    keptGlyphs_ = 0;
}

void ServerGlyphs::FreeGlyphSet(xcb_render_glyphset_t set) {
    if (pending_.set == set) {
        pending_.ids.clear();
        pending_.infos.clear();
        pending_.data.clear();
    }
    xcb_render_free_glyph_set(connection_, set);
}

void ServerGlyphs::SendPending() {
    if (pending_.ids.empty()) {
        return;
    }
    xcb_render_add_glyphs(connection_, pending_.set,
                          static_cast<std::uint32_t>(pending_.ids.size()), pending_.ids.data(),
                          pending_.infos.data(), static_cast<std::uint32_t>(pending_.data.size()),
                          pending_.data.data());
    pending_.ids.clear();
    pending_.infos.clear();
    pending_.data.clear();
}

gdi::TurnedGlyphStore::KeepResult ServerGlyphs::Keep(const gdi::TurnedGlyphKey& key,
                                                     const gdi::TurnedGlyphImage& image) {
    const auto bytes = static_cast<std::size_t>(image.stride) * std::size_t(image.height);
    if (key.escapement < 0 || key.escapement >= kEscapements || image.width <= 0 ||
        image.height <= 0 || image.stride % 4 != 0 || image.stride < image.width ||
        bytes > kLargestImageBytes || !FitsInt16(-std::int64_t(image.left)) ||
        !FitsInt16(-std::int64_t(image.top)) || !Ready()) {
        return KeepResult::Refused;
    }
    KeepResult result = KeepResult::Kept;
    if (keptGlyphs_ >= mostGlyphs_) {
        LetGoOfAll();
        result = KeepResult::KeptInPlaceOfAll;
    }
    FontGlyphs* font = Find(key.font);
    if (!font) {
        font = &Make(key.font);
    }
    std::int8_t& slot = font->slotOfByte[key.byte];
    if (slot < 0) {
        if (font->slotsUsed == kBytesPerFont) {
            return KeepResult::Refused;
        }
        slot = static_cast<std::int8_t>(font->slotsUsed++);
    }
    const std::uint32_t id = GlyphId(key.escapement, slot);
    xcb_render_glyphinfo_t info{};
    info.width = static_cast<std::uint16_t>(image.width);
    info.height = static_cast<std::uint16_t>(image.height);
    // The origin, seen from the image's top-left pixel.
    info.x = static_cast<std::int16_t>(-image.left);
    info.y = static_cast<std::int16_t>(-image.top);
    if (pending_.set != font->set || pending_.data.size() + bytes > kMostPendingBytes) {
        SendPending();
        pending_.set = font->set;
    }
    pending_.ids.push_back(id);
    pending_.infos.push_back(info);
    pending_.data.insert(pending_.data.end(), image.data, image.data + bytes);
    font->keptSlots[std::size_t(key.escapement)] |= 1u << slot;
    ++keptGlyphs_;
    return result;
}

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
        xcb_render_create_picture(connection_, picture_, window_, formats_->window, 0, nullptr);
        pictureClip_.reset();
    }
    return true;
}

void ServerGlyphs::UseColor(COLORREF color) {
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

bool ServerGlyphs::Draw(std::span<const gdi::PlacedTurnedGlyph> glyphs, COLORREF color,
                        std::span<const gdi::PixelBox> clip) {
    if (glyphs.empty()) {
        return true;
    }
    if (glyphs.size() > kMostGlyphsPerDraw || !Ready()) {
        return false;
    }
    FontGlyphs* font = Find(glyphs.front().key.font);
    if (!font) {
        return false;
    }
    // One element per glyph: its move from the last glyph's origin, then its id.
    commands_.clear();
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (const gdi::PlacedTurnedGlyph& glyph : glyphs) {
        if (glyph.key.font != font->font || !Holds(glyph.key) || !FitsInt16(glyph.x - x) ||
            !FitsInt16(glyph.y - y)) {
            return false;
        }
        const GlyphElement element{
            1, {}, static_cast<std::int16_t>(glyph.x - x), static_cast<std::int16_t>(glyph.y - y)};
        const std::uint32_t id = GlyphId(glyph.key.escapement, font->slotOfByte[glyph.key.byte]);
        const auto* e = reinterpret_cast<const std::uint8_t*>(&element);
        const auto* i = reinterpret_cast<const std::uint8_t*>(&id);
        commands_.insert(commands_.end(), e, e + sizeof element);
        commands_.insert(commands_.end(), i, i + sizeof id);
        x = glyph.x;
        y = glyph.y;
    }
    if (!TakeClip(clip)) {
        return false;
    }
    if (clipRectangles_.empty()) {
        return true; // nothing of the surface may be drawn on
    }
    if (!EnsurePicture()) {
        return false;
    }
    UseColor(color);
    SendPending();
    // The picture is this store's alone, so its clip is what was last set.
    if (!pictureClip_ || !std::ranges::equal(*pictureClip_, clipRectangles_, SameRectangle)) {
        xcb_render_set_picture_clip_rectangles(connection_, picture_, 0, 0,
                                               static_cast<std::uint32_t>(clipRectangles_.size()),
                                               clipRectangles_.data());
        pictureClip_ = clipRectangles_;
    }
    xcb_render_composite_glyphs_32(connection_, XCB_RENDER_PICT_OP_OVER, source_, picture_,
                                   formats_->a8, font->set, 0, 0,
                                   static_cast<std::uint32_t>(commands_.size()), commands_.data());
    font->lastUse = ++uses_;
    return true;
}

} // namespace x11
