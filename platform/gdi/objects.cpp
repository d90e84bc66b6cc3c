/*
 * Builds the fonts, pens and stock objects that the handle table owns. Constructors bring their
 * input into range once, and a font is realized only when first measured or drawn.
 */
#include "gdi/objects.h"

#include "gdi/font_request.h"

#include <algorithm>
#include <cstring>

namespace gdi {
namespace {

constexpr COLORREF kColorMask = 0x00FFFFFF;

LOGFONTA StockLogFont() {
    LOGFONTA lf{};
    lf.lfHeight = kDefaultCellHeight;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "sans-serif", LF_FACESIZE);
    return lf;
}

} // namespace

FontObject::FontObject(const LOGFONTA& lf)
    : lf_(lf), escapement_(NormalizedEscapement(lf.lfEscapement)) {}

// Later calls return the same realized font, so the reference lasts as long as this object.
const SizedFont& FontObject::Sized() const {
    if (!sized_) {
        sized_ = RealizeFont(lf_);
    }
    return *sized_;
}

// A width of 0 or less becomes 1.
PenObject::PenObject(int style, int width, COLORREF color)
    : style_(style), width_(std::clamp(width, 1, kMaxPenWidth)), color_(color & kColorMask) {}

const StockObjects& Stock() {
    static const StockObjects stock{
        Handles().InsertStock(std::make_unique<PenObject>(PS_SOLID, 1, RGB(0, 0, 0))),
        Handles().InsertStock(std::make_unique<BrushObject>(RGB(255, 255, 255))),
        Handles().InsertStock(std::make_unique<FontObject>(StockLogFont())),
    };
    return stock;
}

} // namespace gdi
