#include "gdi/sized_font.h"

#include "gdi/font_request.h"
#include "gdi/recent_cache.h"
#include "gdi/text_encoding.h"
#include "gdi/text_layout.h"

#include <algorithm>
#include <atomic>
#include <cairo-ft.h>
#include <cmath>
#include <utility>

namespace gdi {
namespace {

// Sizes in use at once: a program uses a handful; the rest is re-made cheaply
// from the cached face.
constexpr std::size_t kSizeCacheSize = 32;

struct SizeKey {
    const FontFace* face;
    double em;
    friend bool operator==(const SizeKey&, const SizeKey&) = default;
};

int RoundUp(double pixels) {
    // Design units scaled to pixels carry rounding noise: 15.0000001 is 15.
    return static_cast<int>(std::ceil(pixels - 1e-6));
}

int RoundNearest(double pixels) {
    return static_cast<int>(std::lround(pixels));
}

CairoScaledFont MakeScaledFont(cairo_font_face_t* face, double em) {
    if (!face) {
        return nullptr;
    }
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_init_identity(&identity);
    CairoScaledFont scaled(cairo_scaled_font_create(face, &size, &identity, TextFontOptions()));
    if (cairo_scaled_font_status(scaled.get()) != CAIRO_STATUS_SUCCESS) {
        return nullptr;
    }
    return scaled;
}

// Numbers sized fonts apart for what keeps their glyphs beyond them: a new
// font may be made where a freed one lay.
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

// The cell is whole pixels: the ascent rounded up, so the tallest glyphs stay
// inside it, the descent rounded to the nearest pixel. Liberation Sans, the
// metric twin of Arial, has a cell of 14.48 + 3.39 px at em 16, which gives
// 15 + 3 = 18, the text height that window designs made with Arial -16 are
// laid out for (rounding both up, as FreeType's hinted extents do, gives 19;
// rounding both to nearest, 17).
FontPixelMetrics PixelMetricsFor(const FaceDesignMetrics& design, double em) {
    const double scale = em / design.unitsPerEm;
    FontPixelMetrics m;
    m.ascent = RoundUp(design.ascent * scale);
    m.descent = std::max(0, RoundNearest(design.descent * scale));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - RoundNearest(em));
    m.externalLeading = RoundNearest(design.externalLeading * scale);
    m.averageWidth = std::max(1, RoundNearest(design.averageWidth * scale));
    m.maxWidth = std::max(m.averageWidth, RoundNearest(design.maxAdvance * scale));
    m.underlineThickness = std::max(1, RoundNearest(design.underlineThickness * scale));
    m.underlineOffset =
        std::max(1, RoundNearest(design.underlinePosition * scale - m.underlineThickness / 2.0));
    m.strikeoutThickness = std::max(1, RoundNearest(design.strikeoutThickness * scale));
    m.strikeoutOffset =
        std::max(m.strikeoutThickness, RoundNearest(design.strikeoutPosition * scale));
    return m;
}

SizedFont::SizedFont(std::shared_ptr<const FontFace> face, double em)
    : face_(std::move(face)), em_(em), scaled_(MakeScaledFont(face_->CairoFace(), em)),
      metrics_(PixelMetricsFor(face_->Metrics(), em)), serial_(NextSerial()) {}

const ByteGlyph& SizedFont::GlyphOf(unsigned char byte) const {
    std::optional<ByteGlyph>& glyph = glyphs_[byte];
    if (!glyph) {
        glyph = LookUpGlyph(byte);
    }
    return *glyph;
}

ByteGlyph SizedFont::LookUpGlyph(unsigned char byte) const {
    const std::string& utf8 = DrawableUtf8OfByte(byte);
    if (utf8.empty()) {
        return ByteGlyph{};
    }
    if (!scaled_) {
        return ByteGlyph{0, metrics_.averageWidth, false};
    }
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    const cairo_status_t status =
        cairo_scaled_font_text_to_glyphs(scaled_.get(), 0, 0, utf8.data(), int(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr);
    ByteGlyph glyph;
    if (status == CAIRO_STATUS_SUCCESS && count > 0) {
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled_.get(), glyphs, 1, &extents);
        glyph = ByteGlyph{glyphs[0].index, std::max(0, RoundNearest(extents.x_advance)), true};
    }
    cairo_glyph_free(glyphs);
    return glyph;
}

const GlyphOutline& SizedFont::OutlineOf(unsigned char byte) const {
    std::optional<GlyphOutline>& outline = outlines_[byte];
    if (!outline) {
        outline = LoadOutline(byte);
    }
    return *outline;
}

GlyphOutline SizedFont::LoadOutline(unsigned char byte) const {
    const ByteGlyph& glyph = GlyphOf(byte);
    if (!glyph.drawn || !scaled_) {
        return {};
    }
    // Locking the face sets it to this font's size.
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled_.get());
    if (!ft) {
        return {};
    }
    const unsigned synthesis = cairo_ft_font_face_get_synthesize(face_->CairoFace());
    std::optional<GlyphOutline> loaded =
        LoadGlyphOutline(ft, glyph.index, synthesis & CAIRO_FT_SYNTHESIZE_BOLD,
                         synthesis & CAIRO_FT_SYNTHESIZE_OBLIQUE);
    library_ = ft->glyph->library;
    cairo_ft_scaled_font_unlock_face(scaled_.get());
    return loaded ? std::move(*loaded) : GlyphOutline{};
}

void SizedFont::FillTurnedGlyph(unsigned char byte, double cosine, double sine, double x, double y,
                                const CoverageMask& mask) const {
    const GlyphOutline& outline = OutlineOf(byte);
    if (library_) {
        FillTurnedOutline(library_, outline, cosine, sine, x, y, mask, turnedPoints_);
    }
}

void SizedFont::LoadPrintableAsciiOutlines() const {
    for (int byte = 0x20; byte < 0x7f; ++byte) {
        OutlineOf(static_cast<unsigned char>(byte));
    }
}

void SizedFont::RenderUprightGlyphs(std::string_view bytes) const {
    if (!scaled_ || bytes.empty()) {
        return;
    }
    // Drawn on an image as wide as the text, so that cairo renders every
    // glyph; whatever the surface, it keeps one image per glyph.
    constexpr std::int64_t kWidest = 4096;
    const auto width =
        static_cast<int>(std::clamp<std::int64_t>(TextWidth(*this, bytes), 1, kWidest));
    const std::vector<cairo_glyph_t> glyphs = GlyphsBetween(*this, bytes, 0, double(width));
    CairoSurface scratch(
        cairo_image_surface_create(CAIRO_FORMAT_A8, width, std::max(1, metrics_.height)));
    CairoContext cr(cairo_create(scratch.get()));
    cairo_translate(cr.get(), 0, metrics_.ascent);
    cairo_set_scaled_font(cr.get(), scaled_.get());
    cairo_show_glyphs(cr.get(), glyphs.data(), static_cast<int>(glyphs.size()));
}

namespace {

using FontCache = RecentCache<SizeKey, std::shared_ptr<const SizedFont>, kSizeCacheSize>;

FontCache& Cache() {
    // Never destroyed, like the handle table whose fonts use it.
    static FontCache& cache = *new FontCache;
    return cache;
}

} // namespace

std::shared_ptr<const SizedFont> RealizeFont(const LOGFONTA& lf) {
    FontCache& cache = Cache();
    std::shared_ptr<const FontFace> face = FindFontFace(FaceRequestFor(lf));
    const double em = EmPixelsFor(lf.lfHeight, face->Metrics());
    // The cached sized font holds its face, so the key's pointer stays unique.
    const SizeKey key{face.get(), em};
    if (auto* sized = cache.Find(key)) {
        return *sized;
    }
    return cache.Insert(key, std::make_shared<const SizedFont>(std::move(face), em));
}

void PreloadSizedFont(const LOGFONTA& lf, std::string_view uprightText) {
    // Also for a font already in use: what it has loaded is kept.
    const std::shared_ptr<const SizedFont> sized = RealizeFont(lf);
    sized->LoadPrintableAsciiOutlines();
    sized->RenderUprightGlyphs(uprightText);
}

} // namespace gdi
