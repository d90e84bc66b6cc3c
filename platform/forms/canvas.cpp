/*
 * Draws on a device context that is fetched again for each operation, and keeps the objects
 * selected in it in step with the canvas's font, pen and brush. The drawing methods start with
 * Ready, which adopts a context whose handle differs from the last one, and then select just the
 * objects they need. The first object displaced of each kind is remembered, so that the destructor
 * can put it back.
 */
#include "forms/canvas.h"

#include <utility>

TCanvas::TCanvas(std::function<HDC()> source) : source_(std::move(source)) {}

TCanvas::TCanvas(HDC dc) : source_([dc] { return dc; }) {}

TCanvas::~TCanvas() {
    // This runs before the font, pen and brush members are destroyed, so their GDI objects are no
    // longer selected when they go.
    RestoreOriginals();
}

HDC TCanvas::GetHandle() {
    const HDC dc = Ready();
    if (dc) {
        SelectFont(dc);
        SelectPen(dc);
        SelectBrush(dc);
    }
    return dc;
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    const HDC dc = Ready();
    if (!dc) {
        return;
    }
    SelectPen(dc);
    SelectBrush(dc);
    ::Rectangle(dc, X1, Y1, X2, Y2);
}

// The brush is passed to the call itself, so nothing has to be selected.
void TCanvas::FillRect(const RECT& rect) {
    const HDC dc = Ready();
    if (!dc) {
        return;
    }
    ::FillRect(dc, &rect, brush_.GetHandle());
}

void TCanvas::TextOut(int X, int Y, const AnsiString& Text) {
    const HDC dc = Ready();
    if (!dc) {
        return;
    }
    SelectFont(dc);
    TextOutA(dc, X, Y, Text.data(), static_cast<int>(Text.size()));
}

SIZE TCanvas::TextExtent(const AnsiString& Text) {
    SIZE size{0, 0};
    const HDC dc = Ready();
    if (!dc) {
        return size;
    }
    SelectFont(dc);
    if (!GetTextExtentPoint32A(dc, Text.data(), static_cast<int>(Text.size()), &size)) {
        return SIZE{0, 0};
    }
    return size;
}

void TCanvas::MoveTo(int X, int Y) {
    if (const HDC dc = Ready()) {
        MoveToEx(dc, X, Y, nullptr);
    }
}

void TCanvas::LineTo(int X, int Y) {
    const HDC dc = Ready();
    if (!dc) {
        return;
    }
    SelectPen(dc);
    ::LineTo(dc, X, Y);
}

void TCanvas::DrawFocusRect(const RECT& rect) {
    if (const HDC dc = Ready()) {
        ::DrawFocusRect(dc, &rect);
    }
}

HDC TCanvas::Ready() {
    const HDC dc = source_ ? source_() : HDC{};
    if (dc && dc != dc_) {
        Adopt(dc);
    }
    return dc;
}

void TCanvas::Adopt(HDC dc) {
    // The previous context is gone or no longer ours to restore.
    dc_ = dc;
    // With these cleared, the next Select of each kind selects again and records the new context's
    // own object as the original.
    selectedFont_ = selectedPen_ = selectedBrush_ = HGDIOBJ{};
    originalFont_ = originalPen_ = originalBrush_ = HGDIOBJ{};
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
}

void TCanvas::SelectFont(HDC dc) {
    Select(dc, font_.GetHandle(), selectedFont_, originalFont_);
    // The text colour belongs to the context, not to the GDI font, so it is set even when Select
    // finds the font already in place.
    SetTextColor(dc, ColorToRGB(font_.GetColor()));
}

void TCanvas::SelectPen(HDC dc) {
    Select(dc, pen_.GetHandle(), selectedPen_, originalPen_);
}

void TCanvas::SelectBrush(HDC dc) {
    Select(dc, brush_.GetHandle(), selectedBrush_, originalBrush_);
}

void TCanvas::Select(HDC dc, HGDIOBJ object, HGDIOBJ& selected, HGDIOBJ& original) {
    if (!object || object == selected) {
        return;
    }
    const HGDIOBJ previous = SelectObject(dc, object);
    if (!previous) {
        return; // refused: try again at the next drawing
    }
    // Only the first replacement displaces the context's own object; later ones displace an object
    // of the canvas, which must not overwrite it.
    if (!original) {
        original = previous;
    }
    selected = object;
}

void TCanvas::RestoreOriginals() {
    if (!dc_) {
        return;
    }
    for (HGDIOBJ original : {originalFont_, originalPen_, originalBrush_}) {
        if (original) {
            SelectObject(dc_, original);
        }
    }
}
