/*
 * Resolves a TColor to a plain RGB value, and a colour's name to a TColor. The two lookups are
 * independent, each with its own fixed table: the palette is read by index, the names are searched
 * in order. ColorFromName hands back system colours and markers unresolved, so a caller that needs
 * an RGB value passes the result on to ColorToRGB.
 */
#include "forms/colors.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace {

// Set in system colours alone; plain RGB values and the two markers leave it clear.
constexpr std::uint32_t kSystemBit = 0x80000000;

// Indexed by the low byte of a system colour.
constexpr std::array<COLORREF, 25> kSystemPalette{
    RGB(200, 200, 200), // clScrollBar
    RGB(0, 120, 215),   // clBackground
    RGB(153, 180, 209), // clActiveCaption
    RGB(191, 205, 219), // clInactiveCaption
    RGB(240, 240, 240), // clMenu
    RGB(255, 255, 255), // clWindow
    RGB(100, 100, 100), // clWindowFrame
    RGB(0, 0, 0),       // clMenuText
    RGB(0, 0, 0),       // clWindowText
    RGB(0, 0, 0),       // clCaptionText
    RGB(180, 180, 180), // clActiveBorder
    RGB(244, 247, 252), // clInactiveBorder
    RGB(171, 171, 171), // clAppWorkSpace
    RGB(0, 120, 215),   // clHighlight
    RGB(255, 255, 255), // clHighlightText
    RGB(240, 240, 240), // clBtnFace
    RGB(160, 160, 160), // clBtnShadow
    RGB(109, 109, 109), // clGrayText
    RGB(0, 0, 0),       // clBtnText
    RGB(0, 0, 0),       // clInactiveCaptionText
    RGB(255, 255, 255), // clBtnHighlight
    RGB(105, 105, 105), // cl3DDkShadow
    RGB(227, 227, 227), // cl3DLight
    RGB(0, 0, 0),       // clInfoText
    RGB(255, 255, 225), // clInfoBk
};

using NamedColor = std::pair<std::string_view, TColor>;

// A colour added to TColor can be found by name only once it is listed here as well.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

} // namespace

COLORREF ColorToRGB(TColor color) {
    // Both markers have to be caught before the test of the system bit. They lack that bit, so the
    // mask below would turn clNone (0x1FFFFFFF) into white and clDefault (0x20000000) into black.
    if (color == clNone) {
        return RGB(0, 0, 0);
    }
    if (color == clDefault) {
        // This recurses one level only, as clWindow is a system colour and not a marker.
        return ColorToRGB(clWindow);
    }
    const std::uint32_t value = color;
    if ((value & kSystemBit) == 0) {
        return value & 0xFFFFFF;
    }
    const std::uint32_t index = value & 0xFF;
    // The palette covers 0 to 24, so a low byte of 25 (0x19) or more gives black instead of a read
    // past the end.
    if (index >= kSystemPalette.size()) {
        return RGB(0, 0, 0);
    }
    // For clBtnFace, 0x8000000F, the low byte is 15, which picks the sixteenth entry, RGB(240,
    // 240, 240). The order of the palette must therefore follow the numbering in TColor.
    return kSystemPalette[index];
}

namespace forms {

std::optional<TColor> ColorFromName(std::string_view name) {
    // Only the name of each pair is compared, with case significant.
    const auto* found = std::ranges::find(kNamedColors, name, &NamedColor::first);
    if (found == std::end(kNamedColors)) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace forms
