#pragma once
// The presses the in-process press benchmarks draw: 4,096 points of the
// rotated-text window's client area with angles of 100.0 to 359.9 degrees,
// so that every label is six bytes long, the same in every run.

#include "gdi/gdi.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace press_sequence {

constexpr int kWidth = 419;
constexpr int kHeight = 261;

struct Press {
    int x;
    int y;
    int escapement;
    std::string ansiLabel; // "123.4\xB0"
    std::string utf8Label; // "123.4°"
};

inline const std::vector<Press>& Presses() {
    static const std::vector<Press> presses = [] {
        std::mt19937 random;
        std::uniform_int_distribution<int> angle(1000, 3599);
        std::uniform_int_distribution<int> x(0, kWidth - 1);
        std::uniform_int_distribution<int> y(0, kHeight - 1);
        std::vector<Press> made;
        for (int i = 0; i < 4096; ++i) {
            const int a = angle(random);
            char digits[24];
            std::snprintf(digits, sizeof digits, "%d.%d", a / 10, a % 10);
            made.push_back(Press{x(random), y(random), a, std::string(digits) + "\xB0",
                                 std::string(digits) + "\xC2\xB0"});
        }
        return made;
    }();
    return presses;
}

// The window's font: Arial of 16 pixels to the em.
inline LOGFONTA DesignFont() {
    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

// Draws one press as the window does: the font turned to the press's angle
// (made from the one selected, which it replaces), the marker and the label.
inline void DrawPress(HDC dc, HFONT& font, const Press& press) {
    LOGFONTA lf;
    GetObjectA(font, sizeof lf, &lf);
    lf.lfEscapement = press.escapement;
    const HFONT turned = CreateFontIndirectA(&lf);
    SelectObject(dc, turned);
    DeleteObject(font);
    font = turned;
    Rectangle(dc, press.x - 1, press.y - 1, press.x + 1, press.y + 1);
    TextOutA(dc, press.x, press.y, press.ansiLabel.data(), int(press.ansiLabel.size()));
}

} // namespace press_sequence
