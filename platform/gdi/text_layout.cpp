#include "gdi/text_layout.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <memory>

namespace gdi {
namespace {

struct GlyphArrayDeleter {
    void operator()(cairo_glyph_t* glyphs) const { cairo_glyph_free(glyphs); }
};

std::int64_t CodePointCount(std::string_view utf8) {
    return static_cast<std::int64_t>(std::ranges::count_if(
        utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// cairo counts bytes in an int: longer text is cut at a character boundary.
std::string_view WithinIntLength(std::string_view utf8) {
    if (utf8.size() <= std::size_t(INT_MAX)) {
        return utf8;
    }
    std::size_t length = INT_MAX;
    while (length > 0 && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80) {
        --length;
    }
    return utf8.substr(0, length);
}

int ClampedWidth(double width) {
    return static_cast<int>(std::lround(std::clamp(width, 0.0, double(INT_MAX))));
}

} // namespace

TextLine LayOutText(const SizedFont& font, std::string_view text) {
    TextLine line;
    const std::string_view utf8 = WithinIntLength(text);
    if (utf8.empty()) {
        return line;
    }
    if (!font.CanDraw()) {
        line.width = ClampedWidth(double(CodePointCount(utf8)) * font.Metrics().averageWidth);
        return line;
    }
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status = cairo_scaled_font_text_to_glyphs(
        font.Scaled(), 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr,
        nullptr, nullptr);
    const std::unique_ptr<cairo_glyph_t, GlyphArrayDeleter> owned(glyphs);
    if (status != CAIRO_STATUS_SUCCESS || count <= 0) {
        return line;
    }
    line.glyphs.assign(glyphs, glyphs + count);
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font.Scaled(), glyphs, count, &extents);
    line.width = ClampedWidth(extents.x_advance);
    return line;
}

} // namespace gdi
