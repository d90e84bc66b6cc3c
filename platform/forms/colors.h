#pragma once
// TColor: an RGB value (0x00BBGGRR, as COLORREF) or a system colour, which
// has the top bit set and the index of the system colour in the low byte.
// ColorToRGB resolves system colours to this platform's fixed palette:
//
//   clScrollBar         RGB(200, 200, 200)   clBtnFace           RGB(240, 240, 240)
//   clBackground        RGB(  0, 120, 215)   clBtnShadow         RGB(160, 160, 160)
//   clActiveCaption     RGB(153, 180, 209)   clGrayText          RGB(109, 109, 109)
//   clInactiveCaption   RGB(191, 205, 219)   clBtnText           RGB(  0,   0,   0)
//   clMenu              RGB(240, 240, 240)   clInactiveCaptionText RGB(0,  0,   0)
//   clWindow            RGB(255, 255, 255)   clBtnHighlight      RGB(255, 255, 255)
//   clWindowFrame       RGB(100, 100, 100)   cl3DDkShadow        RGB(105, 105, 105)
//   clMenuText          RGB(  0,   0,   0)   cl3DLight           RGB(227, 227, 227)
//   clWindowText        RGB(  0,   0,   0)   clInfoText          RGB(  0,   0,   0)
//   clCaptionText       RGB(  0,   0,   0)   clInfoBk            RGB(255, 255, 225)
//   clActiveBorder      RGB(180, 180, 180)   clHighlight         RGB(  0, 120, 215)
//   clInactiveBorder    RGB(244, 247, 252)   clHighlightText     RGB(255, 255, 255)
//   clAppWorkSpace      RGB(171, 171, 171)
//
// clNone and clDefault are markers, not colours; ColorToRGB gives black for
// clNone and the window colour for clDefault.

#include "gdi/gdi.h"

#include <cstdint>
#include <optional>
#include <string_view>

enum TColor : std::uint32_t {
    clBlack = 0x000000,
    clMaroon = 0x000080,
    clGreen = 0x008000,
    clOlive = 0x008080,
    clNavy = 0x800000,
    clPurple = 0x800080,
    clTeal = 0x808000,
    clGray = 0x808080,
    clSilver = 0xC0C0C0,
    clRed = 0x0000FF,
    clLime = 0x00FF00,
    clYellow = 0x00FFFF,
    clBlue = 0xFF0000,
    clFuchsia = 0xFF00FF,
    clAqua = 0xFFFF00,
    clWhite = 0xFFFFFF,

    clScrollBar = 0x80000000,
    clBackground = 0x80000001,
    clActiveCaption = 0x80000002,
    clInactiveCaption = 0x80000003,
    clMenu = 0x80000004,
    clWindow = 0x80000005,
    clWindowFrame = 0x80000006,
    clMenuText = 0x80000007,
    clWindowText = 0x80000008,
    clCaptionText = 0x80000009,
    clActiveBorder = 0x8000000A,
    clInactiveBorder = 0x8000000B,
    clAppWorkSpace = 0x8000000C,
    clHighlight = 0x8000000D,
    clHighlightText = 0x8000000E,
    clBtnFace = 0x8000000F,
    clBtnShadow = 0x80000010,
    clGrayText = 0x80000011,
    clBtnText = 0x80000012,
    clInactiveCaptionText = 0x80000013,
    clBtnHighlight = 0x80000014,
    cl3DDkShadow = 0x80000015,
    cl3DLight = 0x80000016,
    clInfoText = 0x80000017,
    clInfoBk = 0x80000018,

    clNone = 0x1FFFFFFF,
    clDefault = 0x20000000,
};

// A plain RGB value as a TColor.
constexpr TColor ColorFromRGB(COLORREF rgb) {
    return static_cast<TColor>(rgb & 0xFFFFFF);
}

// The RGB value a colour stands for on this platform.
COLORREF ColorToRGB(TColor color);

namespace forms {

// The colour a design names ("clBtnFace"); nothing for a name it does not know.
std::optional<TColor> ColorFromName(std::string_view name);

} // namespace forms
