#pragma once
// A face at one pixel size: the cairo scaled font that lays text out at the
// identity transform (escapement is applied by turning the context, so one
// scaled font serves every angle) and the whole-pixel metrics of the cell.
// Sized fonts and their cache belong to the drawing thread: their cairo and
// FreeType objects are shared by every size of a face and are never touched
// by another thread.

#include "gdi/cairo_handles.h"
#include "gdi/font_face.h"
#include "gdi/gdi.h"
#include "gdi/glyph_outline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace gdi {

struct FontPixelMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0; // height - em
    int externalLeading = 0;
    int averageWidth = 0;
    int maxWidth = 0;
    int underlineOffset = 0; // first row of the underline, rows below the baseline
    int underlineThickness = 1;
    int strikeoutOffset = 0; // first row of the strike-out, rows above the baseline
    int strikeoutThickness = 1;
};

// Whole-pixel metrics of a face at em pixels.
FontPixelMetrics PixelMetricsFor(const FaceDesignMetrics& design, double em);

// The glyph a byte of the user's code page draws with.
struct ByteGlyph {
    unsigned long index = 0;
    int advance = 0;    // whole pixels
    bool drawn = false; // false for control characters and fonts that cannot draw
};

class SizedFont {
public:
    SizedFont(std::shared_ptr<const FontFace> face, double em);

    // False when fontconfig found no font: such a font measures but draws nothing.
    bool CanDraw() const { return scaled_ != nullptr; }
    cairo_scaled_font_t* Scaled() const { return scaled_.get(); } // identity transform
    double EmPixels() const { return em_; }
    const FontPixelMetrics& Metrics() const { return metrics_; }
    const FontFace& Face() const { return *face_; }
    // No other sized font of the process has this number.
    std::uint64_t Serial() const { return serial_; }
    // Looked up on first use and kept: laying text out then costs no cairo
    // call, whatever cairo evicts from its own glyph caches meanwhile.
    const ByteGlyph& GlyphOf(unsigned char byte) const;
    // The glyph's outline, loaded on first use and kept: turned text fills
    // these instead of having every angle rendered anew. Empty for a glyph
    // that draws nothing.
    const GlyphOutline& OutlineOf(unsigned char byte) const;
    // The pixels the glyph of `byte` can touch, turned (see TurnedInkBox).
    PixelBox TurnedGlyphBox(unsigned char byte, double cosine, double sine, double x,
                            double y) const {
        return TurnedInkBox(OutlineOf(byte), cosine, sine, x, y);
    }
    // Fills the glyph of `byte` turned into the mask (see FillTurnedOutline).
    void FillTurnedGlyph(unsigned char byte, double cosine, double sine, double x, double y,
                         const CoverageMask& mask) const;
    // Loads the outlines of the printable ASCII bytes, the bulk of what
    // programs draw, so that turned text of them loads none; the others load
    // as they are first drawn (loading all 256 kept some 300 KiB resident,
    // the outlines and the font file's pages).
    void LoadPrintableAsciiOutlines() const;
    // Renders the glyph images that upright text of these bytes is drawn
    // from into cairo's glyph cache, so that drawing it first renders none.
    void RenderUprightGlyphs(std::string_view bytes) const;

private:
    ByteGlyph LookUpGlyph(unsigned char byte) const;
    GlyphOutline LoadOutline(unsigned char byte) const;

    std::shared_ptr<const FontFace> face_;
    double em_;
    CairoScaledFont scaled_;
    FontPixelMetrics metrics_;
    std::uint64_t serial_;
    mutable std::array<std::optional<ByteGlyph>, 256> glyphs_;
    mutable std::array<std::optional<GlyphOutline>, 256> outlines_;
    mutable FT_Library library_ = nullptr; // the face's, known once an outline is loaded
    mutable std::vector<FT_Vector> turnedPoints_;
};

// The sized font a description asks for, shared with every other font of the
// same face and size. Never null. Drawing thread only, like every sized font.
std::shared_ptr<const SizedFont> RealizeFont(const LOGFONTA& lf);

// Realises the font, loads the printable ASCII outlines and renders the
// upright images of the glyphs of uprightText, so that drawing those later
// loads and renders none (see FontPreload). Drawing thread only.
void PreloadSizedFont(const LOGFONTA& lf, std::string_view uprightText = {});

} // namespace gdi
