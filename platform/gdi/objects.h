#pragma once
// The drawing objects behind HFONT, HPEN and HBRUSH, and the stock objects a
// new device context starts with.

#include "gdi/gdi.h"
#include "gdi/handle_table.h"
#include "gdi/sized_font.h"

#include <memory>

namespace gdi {

// The widest pen drawn; wider requests are clamped to it.
inline constexpr int kMaxPenWidth = 4096;

class FontObject : public GdiObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::Font;
    explicit FontObject(const LOGFONTA& lf);
    ObjectKind Kind() const override { return kKind; }

    const LOGFONTA& LogFont() const { return lf_; }
    int Escapement() const { return escapement_; } // 0..3599 tenths of a degree
    // Looked up in fontconfig on first use, not when the font is made: fonts
    // that are only made, read and deleted cost no lookup.
    const SizedFont& Sized() const;

private:
    LOGFONTA lf_;
    int escapement_;
    mutable std::shared_ptr<const SizedFont> sized_;
};

class PenObject : public GdiObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::Pen;
    PenObject(int style, int width, COLORREF color);
    ObjectKind Kind() const override { return kKind; }

    int Style() const { return style_; }
    int Width() const { return width_; } // 1..kMaxPenWidth
    int DrawnWidth() const { return style_ == PS_NULL ? 0 : width_; }
    COLORREF Color() const { return color_; }

private:
    int style_;
    int width_;
    COLORREF color_;
};

class BrushObject : public GdiObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::Brush;
    explicit BrushObject(COLORREF color) : color_(color) {}
    ObjectKind Kind() const override { return kKind; }

    COLORREF Color() const { return color_; }

private:
    COLORREF color_;
};

// Handles of the objects every new context selects: a black 1-pixel solid
// pen, a white brush and a sans-serif font of cell height 16.
struct StockObjects {
    std::uint64_t pen;
    std::uint64_t brush;
    std::uint64_t font;
};
const StockObjects& Stock();

} // namespace gdi
