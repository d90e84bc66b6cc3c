#pragma once
// HintWindow: the window that shows a hint. A borderless popup the window
// manager leaves alone, painted in clInfoBk with a 1-pixel clWindowFrame
// frame and the text in clInfoText, one line per line of SplitHintLines, in
// the hint font (kHintFontName, height kHintFontHeight).
//
// Size: the widest line plus kHintPaddingX on each side by the lines times
// the font's cell height plus kHintPaddingY above and below, never more than
// the screen. The font height and the paddings are given at kHintDesignDpi
// and scale to the screen's resolution, as a form's design does. What cannot show on a screen is
// left out: lines below its height, and bytes of a line past its width in pixels (no glyph is
// narrower than a pixel); so a huge text costs no more than a screenful.
//
// The popup is named by the text it shows (as UTF-8, its first
// kHintTitleBytes bytes), so that the window system and the tools that read
// windows out can tell what it says.
//
// The window is made by Prepare or the first Show and kept, hidden, for the
// next one.
// It repaints itself on every expose; nothing else about it reaches the
// class library.

#include "forms/backend.h"
#include "forms/canvas.h"
#include "runtime/text.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace forms {

inline constexpr std::string_view kHintFontName = "DejaVu Sans";
inline constexpr int kHintFontHeight = -12;
inline constexpr int kHintPaddingX = 4; // the frame and the space inside it
inline constexpr int kHintPaddingY = 2;
inline constexpr int kHintDesignDpi = 96;
// Far under what one X request may carry, also after conversion to UTF-8.
inline constexpr std::size_t kHintTitleBytes = 16 * 1024;

// Makes font the hint font at the screen's resolution (0: the design's).
void SetHintFont(TFont& font, int screenDpi);

class HintWindow {
public:
    explicit HintWindow(Backend& backend);
    ~HintWindow();
    HintWindow(const HintWindow&) = delete;
    HintWindow& operator=(const HintWindow&) = delete;

    // Lays text out and shows it near the pointer (PlaceHint), at once.
    // Throws BackendError when the window cannot be made.
    void Show(std::string_view text, POINT pointer);
    // Makes the window, not shown, and draws text on it once, so that a Show
    // of that text soon after finds the window and what its drawing needs
    // from the window system (the glyphs there) made. Throws BackendError as
    // Show does.
    void Prepare(std::string_view text);
    void Hide();
    bool Visible() const { return visible_; }
    // The lines shown, as they show (clipped to the screen), and where the
    // window is on the screen; for accessibility clients.
    const std::vector<AnsiString>& Lines() const { return lines_; }
    RECT Bounds() const { return bounds_; }
    // The popup; null before the first Show.
    BackendWindow* NativeWindow() const { return window_.get(); }

private:
    class Events;

    void EnsureWindow();
    // The font and the paddings at the screen's resolution now.
    void FollowScreenDpi();
    void TakeLines(std::string_view text, const RECT& screen);
    SIZE MeasureLines(const RECT& screen);
    void Paint();

    Backend& backend_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<BackendWindow> window_;
    std::unique_ptr<TCanvas> canvas_; // lets go of the window's context first
    std::vector<AnsiString> lines_;
    int lineHeight_ = 0;
    SIZE padding_{kHintPaddingX, kHintPaddingY}; // at the screen's resolution
    int dpi_ = 0;                                // the resolution the font and the paddings are at
    RECT bounds_{0, 0, 0, 0};
    bool visible_ = false;
};

} // namespace forms
