/*
 * Renders the picture a press is expected to leave and counts how far a real capture strays from
 * it. ComparePress ties the steps together: it has marker and label drawn on a memory context the
 * size of the later capture, then passes that image to CompareAround, which examines a square
 * around the press. FirstDraws supplies the angles to expect by replaying the random generator
 * from its start.
 */
#include "expected_press.h"

#include "angle_arithmetic.h"
#include "gdi/gdi.h"
#include "runtime/random.h"

#include <cstdlib>
#include <cstring>

namespace e2e {

namespace {

constexpr COLORREF kFace = RGB(240, 240, 240);

x11test::Rgb ToRgb(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// One channel more than by apart is enough; exactly by still counts as equal.
bool Differs(const x11test::Rgb& a, const x11test::Rgb& b, int by) {
    return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
}

} // namespace

std::vector<std::int32_t> FirstDraws(int count) {
    // Without the reset the draws would go on from wherever an earlier caller left the generator.
    runtime::ResetRandomGenerator();
    std::vector<std::int32_t> draws;
    for (int i = 0; i < count; ++i) {
        draws.push_back(RandomAngle());
    }
    return draws;
}

x11test::RgbImage DrawExpectedPress(int width, int height, int x, int y, std::int32_t A,
                                    const runtime::NumberFormat& format, int fontHeight) {
    const HDC dc = CreateMemoryDC(width, height);
    const HBRUSH face = CreateSolidBrush(kFace);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, face);

    LOGFONTA lf{};
    lf.lfHeight = fontHeight;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    lf.lfEscapement = DegreesToEscapement(AngleToDegrees(A));
    const HFONT font = CreateFontIndirectA(&lf);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    const HGDIOBJ oldBrush = SelectObject(dc, face);
    const MarkerBounds m = MarkerRect(x, y);
    Rectangle(dc, m.left, m.top, m.right, m.bottom);
    // Keeps the text from filling its cell, so the marker drawn just before stays visible between
    // the strokes.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const AnsiString label = FormatAngleLabel(A, format);
    TextOutA(dc, x, y, label.data(), static_cast<int>(label.size()));

    x11test::RgbImage image(width, height);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            image.SetPixel(px, py, ToRgb(GetPixel(dc, px, py)));
        }
    }
    // Font and brush leave the context before they are deleted, since GDI does not free an object
    // that is still selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    DeleteObject(font);
    DeleteObject(face);
    DeleteDC(dc);
    return image;
}

Comparison CompareAround(const x11test::RgbImage& before, const x11test::RgbImage& after,
                         const x11test::RgbImage& expected, int x, int y, int radius) {
    const x11test::Rgb background = ToRgb(kFace);
    Comparison result;
    for (int py = y - radius; py <= y + radius; ++py) {
        for (int px = x - radius; px <= x + radius; ++px) {
            if (px < 0 || py < 0 || px >= after.Width() || py >= after.Height()) {
                continue;
            }
            if (!(before.PixelAt(px, py) == background)) {
                continue;
            }
            const x11test::Rgb want = expected.PixelAt(px, py);
            // Ink is a channel more than 96 away from 240: a grey of 143 counts, 144 does not. The
            // bool adds 0 or 1.
            result.inked += Differs(want, background, 96);
            result.mismatched += Differs(after.PixelAt(px, py), want, 48);
        }
    }
    return result;
}

Comparison ComparePress(const x11test::RgbImage& before, const x11test::RgbImage& after, int x,
                        int y, std::int32_t A, const runtime::NumberFormat& format,
                        int fontHeight) {
    const x11test::RgbImage expected =
        DrawExpectedPress(after.Width(), after.Height(), x, y, A, format, fontHeight);
    return CompareAround(before, after, expected, x, y, 60);
}

} // namespace e2e
