// Turned text on a window: drawn through the glyph images the server keeps,
// it must be the very text a memory context fills into a mask, pixel for
// pixel, at every angle, at the window's edges, under a clip, and when a
// label is drawn again at an angle drawn before.
#include "backend_test_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace x11test {
namespace {

struct TurnedLabel {
    LONG escapement;
    int x;
    int y;
    const char* text;
};

LOGFONTA Arial16(LONG escapement) {
    LOGFONTA lf{};
    lf.lfHeight = -16;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

void DrawLabels(HDC dc, const RECT& area, const std::vector<TurnedLabel>& labels,
                const RECT* clip) {
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &area, white);
    DeleteObject(white);
    SetBkMode(dc, TRANSPARENT);
    SetClipRect(dc, clip);
    for (const TurnedLabel& label : labels) {
        const LOGFONTA lf = Arial16(label.escapement);
        const HFONT font = CreateFontIndirectA(&lf);
        const HGDIOBJ old = SelectObject(dc, font);
        TextOutA(dc, label.x, label.y, label.text, static_cast<int>(std::strlen(label.text)));
        SelectObject(dc, old);
        DeleteObject(font);
    }
    SetClipRect(dc, nullptr);
}

// Where the window and the memory context differ, as "x,y" entries.
std::vector<std::string> Differences(const RgbImage& window, HDC memory) {
    std::vector<std::string> differing;
    for (int y = 0; y < window.Height(); ++y) {
        for (int x = 0; x < window.Width(); ++x) {
            const COLORREF expected = GetPixel(memory, x, y);
            const Rgb seen = window.PixelAt(x, y);
            if (seen != Rgb{GetRValue(expected), GetGValue(expected), GetBValue(expected)}) {
                differing.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return differing;
}

const std::vector<TurnedLabel> kLabels = {
    {1, 30, 40, "0.1\xb0"},
    {123, 120, 60, "12.3\xb0"},
    {450, 60, 150, "45.0\xb0"},
    {1234, 200, 150, "123.4\xb0"},
    {1800 + 7, 330, 120, "180.7\xb0"},
    {2345, 250, 50, "234.5\xb0"},
    {3599, 20, 220, "359.9\xb0"},
    // Again at angles drawn above: the kept images, elsewhere.
    {1234, 90, 200, "123.4\xb0"},
    {450, 300, 220, "45.0\xb0"},
    // Across the window's edges, and text whose glyphs meet.
    {300, -6, 100, "30.0\xb0"},
    {2000, 395, 20, "200.0\xb0"},
    {777, 150, 262, "77.7\xb0"},
    {1111, 170, 110, "MMMMWWW"},
};

TEST_F(X11BackendTest, TurnedTextIsTheTextFilledInMemoryPixelForPixel) {
    const RECT clipped{40, 30, 260, 190};
    for (const RECT* clip : {static_cast<const RECT*>(nullptr), &clipped}) {
        SCOPED_TRACE(clip ? "under a clip" : "unclipped");
        RecordingListener listener;
        auto window = ShowTopLevel(Bounds(0, 0, 420, 300), listener);
        const SIZE size = window->ClientSize();
        const RECT area{0, 0, size.cx, size.cy};
        backend_->StartTimer(0, [&] { DrawLabels(window->DC(), area, kLabels, clip); });
        backend_->StartTimer(1, [&] { backend_->Quit(); });
        backend_->Run();
        backend_->PointerOnScreen(); // a round trip: the drawing has been done

        const HDC memory = CreateMemoryDC(size.cx, size.cy);
        DrawLabels(memory, area, kLabels, clip);
        const RgbImage seen = x_->Capture(XWindowOf());
        const std::vector<std::string> differing = Differences(seen, memory);
        DeleteDC(memory);
        EXPECT_TRUE(differing.empty())
            << differing.size() << " pixels differ, the first at " << differing.front();
        EXPECT_LT(seen.Count(Rgb{255, 255, 255}), size.cx * size.cy) << "no text was drawn";
    }
}

} // namespace
} // namespace x11test
