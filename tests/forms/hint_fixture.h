#pragma once
// A shown form with one hinted button, and what tests of hints look at: the
// hint font's metrics and the bands of ink in a popup.

#include "form_fixture.h"
#include "forms/hint_controller.h"
#include "forms/hint_window.h"
#include "forms/mul_div.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace forms_test {

inline constexpr RECT kButtonBounds{10, 10, 75, 34};
inline constexpr POINT kOnButton{30, 20}; // form client coordinates
inline constexpr POINT kOnForm{150, 80};
inline const char* const kTwoLines = "Dies ist ein \rzweizeiliger Hint";

// The line height and widths the hint font gives on a screen of dpi,
// measured apart from the window that shows it.
class HintFont {
public:
    explicit HintFont(int dpi = forms::kHintDesignDpi) {
        canvas_.GetFont()->SetName(AnsiString(forms::kHintFontName));
        canvas_.GetFont()->SetHeight(
            forms::MulDiv(forms::kHintFontHeight, dpi, forms::kHintDesignDpi));
    }
    int LineHeight() {
        TEXTMETRICA metrics{};
        GetTextMetricsA(canvas_.GetHandle(), &metrics);
        return metrics.tmHeight;
    }
    int Width(const std::string& line) { return canvas_.TextWidth(line); }

private:
    struct MemoryDc {
        HDC dc = CreateMemoryDC(1, 1);
        ~MemoryDc() { DeleteDC(dc); }
    } dc_; // outlives the canvas
    TCanvas canvas_{dc_.dc};
};

// Rows of the popup's text area that hold ink, as runs [first, last].
inline std::vector<std::pair<int, int>> InkBands(const offscreen::OffscreenWindow& popup) {
    const SIZE size = popup.ClientSize();
    std::vector<std::pair<int, int>> bands;
    int start = -1; // the first row of the band being read; -1 between bands
    for (int y = 1; y < size.cy - 1; ++y) {
        bool ink = false;
        for (int x = 1; x < size.cx - 1 && !ink; ++x) {
            ink = popup.OwnPixel(x, y) != kInfoBkRgb;
        }
        if (ink && start < 0) {
            start = y;
        }
        if (!ink && start >= 0) {
            bands.emplace_back(start, y - 1);
            start = -1;
        }
    }
    if (start >= 0) {
        bands.emplace_back(start, size.cy - 2);
    }
    return bands;
}

class Hints : public forms_test::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        form->SetShowHint(true);
        button = AddButton("Button1", kButtonBounds, kTwoLines);
        Run(); // shown
        // What the application does once the form has shown (its fonts made
        // ahead) runs now, so that the tests count the hint's timers alone.
        Backend().Wait(0);
        Run();
    }

    void MoveTo(POINT p) { Backend().Move(Window(), p.x, p.y); }
    void RestOnButton() {
        MoveTo(kOnButton);
        Backend().Wait(forms::kHintPauseMs);
        Run();
    }

    TButton* button = nullptr;
};

} // namespace forms_test
