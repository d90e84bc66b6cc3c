/*
 * Lays out, shows and repaints the hint popup. Show first calls EnsureWindow, which makes the
 * window and canvas or follows a changed resolution, then TakeLines, which sets the clipped lines
 * and the line height that measuring and painting read. It then measures, places, maps and paints,
 * while later exposes reach Paint through Events. The order matters: TakeLines needs the canvas
 * font and the padding, and MeasureLines needs what TakeLines stored.
 */
#include "forms/hint_window.h"

#include "forms/handler_guard.h"
#include "forms/hint_placement.h"
#include "forms/hint_text.h"
#include "forms/mul_div.h"
#include "forms/screen_scaling.h"

#include <algorithm>
#include <cstddef>

namespace forms {

namespace {

int WidthOf(const RECT& rect) {
    return std::max(0, rect.right - rect.left);
}

int HeightOf(const RECT& rect) {
    return std::max(0, rect.bottom - rect.top);
}

} // namespace

// Name and height go back to the design values first, so a repeated call doesn't scale a height
// that is already scaled: at 144 dpi, -12 becomes -18 each time.
void SetHintFont(TFont& font, int screenDpi) {
    font.SetName(AnsiString(kHintFontName));
    font.SetHeight(kHintFontHeight);
    if (screenDpi > 0 && screenDpi != kHintDesignDpi) {
        ScaleFont(font, screenDpi, kHintDesignDpi);
    }
}

// Only exposes matter: the hint takes no input and the class library never
// hears of it.
class HintWindow::Events final : public WindowListener {
public:
    explicit Events(HintWindow& hint) : hint_(hint) {}

    void Exposed(const RECT&) override {
        RunGuarded([&] { hint_.Paint(); });
        // window_ is null until CreateWindow has returned, so an expose delivered during that call
        // flushes nothing; Paint makes the same test.
        if (hint_.window_) {
            hint_.window_->Flush();
        }
    }

private:
    HintWindow& hint_;
};

HintWindow::HintWindow(Backend& backend)
    : backend_(backend), events_(std::make_unique<Events>(*this)) {}

// Defined here, where Events is a complete type, as deleting it through unique_ptr requires.
HintWindow::~HintWindow() = default;

void HintWindow::Show(std::string_view text, POINT pointer) {
    EnsureWindow();
    const RECT screen = backend_.ScreenBounds();
    TakeLines(text, screen);
    const SIZE size = MeasureLines(screen);
    bounds_ = PlaceHint(size, pointer, screen);
    window_->SetBounds(bounds_);
    window_->SetTitle(runtime::AnsiToUtf8(text.substr(0, kHintTitleBytes)));
    window_->Show();
    // Must be set before Paint, which draws nothing while this is false.
    visible_ = true;
    // Drawn now as well as on the expose that follows: a window system that
    // keeps what is drawn before the window maps shows it at once.
    Paint();
    window_->Flush();
}

void HintWindow::Prepare(std::string_view text) {
    // Read before EnsureWindow, after which window_ is set either way. Only the call that creates
    // the window draws; a later one leaves lines_ as they are, so a hint on show keeps its text.
    const bool made = window_ != nullptr;
    EnsureWindow();
    if (made || visible_) {
        return;
    }
    // Unseen: the window is not mapped, and Show paints all of it.
    TakeLines(text, backend_.ScreenBounds());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        canvas_->TextOut(padding_.cx, padding_.cy + static_cast<int>(i) * lineHeight_, lines_[i]);
    }
    window_->Flush();
}

void HintWindow::Hide() {
    if (!visible_) {
        return;
    }
    visible_ = false;
    window_->Hide();
    window_->Flush();
}

void HintWindow::EnsureWindow() {
    if (window_) {
        // The screen's resolution may have changed since (a Wayland output's
        // scale does while the program runs).
        if (backend_.ScreenDpi() != dpi_) {
            FollowScreenDpi();
        }
        return;
    }
    WindowParams params;
    params.kind = WindowParams::Kind::Popup;
    // A placeholder size; Show sets the real bounds before it maps the window.
    params.bounds = RECT{0, 0, 1, 1};
    window_ = backend_.CreateWindow(params, *events_);
    canvas_ = std::make_unique<TCanvas>([this] { return window_ ? window_->DC() : HDC{}; });
    canvas_->GetFont()->SetColor(clInfoText);
    // Needs canvas_, whose font it sets.
    FollowScreenDpi();
    canvas_->GetBrush()->SetColor(clInfoBk);
    canvas_->GetPen()->SetColor(clWindowFrame);
}

void HintWindow::FollowScreenDpi() {
    dpi_ = backend_.ScreenDpi();
    SetHintFont(*canvas_->GetFont(), dpi_);
    // At 144 dpi the padding of 4 by 2 becomes 6 by 3; a resolution of 0 keeps the design values,
    // as in SetHintFont.
    padding_ = dpi_ > 0 && dpi_ != kHintDesignDpi
                   ? SIZE{MulDiv(kHintPaddingX, dpi_, kHintDesignDpi),
                          MulDiv(kHintPaddingY, dpi_, kHintDesignDpi)}
                   : SIZE{kHintPaddingX, kHintPaddingY};
}

void HintWindow::TakeLines(std::string_view text, const RECT& screen) {
    TEXTMETRICA metrics{};
    lineHeight_ = GetTextMetricsA(canvas_->GetHandle(), &metrics) ? metrics.tmHeight : 0;
    // Falls back to measured text when the metrics fail, and ends at 1 or more, since the height
    // is a divisor below.
    if (lineHeight_ <= 0) {
        lineHeight_ = std::max(1, canvas_->TextHeight("Wg"));
    }
    const int roomY = HeightOf(screen) - 2 * padding_.cy;
    const auto maxLines = static_cast<std::size_t>(std::max(1, roomY / lineHeight_));
    const auto maxBytes = static_cast<std::size_t>(WidthOf(screen));

    lines_.clear();
    for (const std::string_view line : SplitHintLines(text, maxLines)) {
        lines_.emplace_back(line.substr(0, maxBytes));
    }
}

SIZE HintWindow::MeasureLines(const RECT& screen) {
    int widest = 0;
    for (const AnsiString& line : lines_) {
        widest = std::max(widest, canvas_->TextWidth(line));
    }
    const int lines = static_cast<int>(lines_.size());
    const int width = widest + 2 * padding_.cx;
    const int height = lines * lineHeight_ + 2 * padding_.cy;
    // The inner max keeps the upper bound from dropping below 1, which std::clamp requires. Empty
    // text still gives a window the size of its padding.
    return SIZE{std::clamp(width, 1, std::max(1, WidthOf(screen))),
                std::clamp(height, 1, std::max(1, HeightOf(screen)))};
}

void HintWindow::Paint() {
    if (!window_ || !visible_) {
        return;
    }
    const SIZE size = window_->ClientSize();
    // Fills and frames the whole client area, covering the previous text, so it has to come before
    // the lines.
    canvas_->Rectangle(0, 0, size.cx, size.cy);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        canvas_->TextOut(padding_.cx, padding_.cy + static_cast<int>(i) * lineHeight_, lines_[i]);
    }
}

} // namespace forms
