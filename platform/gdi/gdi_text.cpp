// The text calls of the graphics interface: metrics, extents and TextOutA.

#include "gdi/device_context.h"
#include "gdi/font_request.h"
#include "gdi/gdi.h"
#include "gdi/text_drawing.h"
#include "gdi/text_layout.h"

#include <algorithm>
#include <climits>
#include <string_view>

using gdi::DeviceContext;
using gdi::FindDeviceContext;

namespace {

// The count must already be checked: a negative one would become a huge length in the cast to
// size_t.
std::string_view BytesOf(const char* text, int count) {
    return std::string_view(text, static_cast<std::size_t>(count));
}

} // namespace

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc || !tm) {
        return FALSE;
    }
    // Sized() realizes the font on first use, so the first metrics call on a new font may bear
    // that cost.
    const gdi::FontObject& font = dc->Font();
    const gdi::FontPixelMetrics& m = font.Sized().Metrics();
    const LOGFONTA& lf = font.LogFont();
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.averageWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    // Weight, italic, underline, strikeout and charset come from the requested LOGFONTA, while the
    // sizes above come from the realized font.
    tm->tmWeight = gdi::EffectiveWeight(lf);
    tm->tmItalic = lf.lfItalic ? 1 : 0;
    tm->tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm->tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    tm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) {
    DeviceContext* dc = FindDeviceContext(hdc);
    // A null text is accepted when count is 0, since no byte of it is then read.
    if (!dc || !size || count < 0 || (count > 0 && !text)) {
        return FALSE;
    }
    const gdi::SizedFont& font = dc->Font().Sized();
    // Empty text is 0 wide but still reports the font's full height. The width is kept in 64 bits
    // so that an oversized one is capped at INT_MAX below instead of wrapping.
    const std::int64_t width = count == 0 ? 0 : gdi::TextWidth(font, BytesOf(text, count));
    *size = SIZE{LONG(std::min<std::int64_t>(width, INT_MAX)), font.Metrics().height};
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count) {
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc || count < 0 || (count > 0 && !text)) {
        return FALSE;
    }
    // Comes before the CanDraw test, so empty text succeeds even with a font that cannot draw.
    if (count == 0) {
        return TRUE;
    }
    const gdi::SizedFont& font = dc->Font().Sized();
    if (!font.CanDraw()) {
        return FALSE;
    }
    gdi::DrawTextLine(*dc, x, y, BytesOf(text, count));
    dc->Flush();
    return TRUE;
}
