/*
 * Turns left-button and keyboard input into clicks and a pushed look. Input handlers change the
 * held flags; UpdateLook repaints only when they no longer match what Paint last drew. Return
 * clicks on the press, Space and the mouse on the release.
 */
#include "forms/button.h"

#include "forms/button_face.h"

namespace {

constexpr int kDefaultWidth = 75;
constexpr int kDefaultHeight = 25;

} // namespace

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    StoreBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

void TButton::Click() {
    if (OnClick) {
        OnClick(this);
    }
}

void TButton::Paint(const RECT&) {
    pushedShown_ = Pushed();
    forms::DrawButton(*GetCanvas(), GetClientRect(), GetCaption(),
                      forms::ButtonLook{pushedShown_, Focused(), GetEnabled()});
}

void TButton::MouseDown(const forms::PointerEvent& event) {
    if (event.button != forms::PointerButton::Left || !GetEnabled()) {
        return;
    }
    SetFocus();
    mouseHeld_ = true;
    pointerInside_ = Contains(event.x, event.y);
    UpdateLook();
}

void TButton::MouseUp(const forms::PointerEvent& event) {
    if (event.button != forms::PointerButton::Left || !mouseHeld_) {
        return;
    }
    mouseHeld_ = false;
    // The release's own position decides the click, and the hold is over before OnClick runs.
    const bool inside = Contains(event.x, event.y);
    UpdateLook();
    if (inside) {
        Click();
    }
}

void TButton::MouseMove(int x, int y, const forms::Modifiers&) {
    if (!mouseHeld_) {
        return;
    }
    pointerInside_ = Contains(x, y);
    UpdateLook();
}

void TButton::KeyDown(const forms::KeyEvent& event) {
    if (!GetEnabled()) {
        return;
    }
    if (event.key == forms::Key::Return) {
        Click();
    } else if (event.key == forms::Key::Space && !spaceHeld_) {
        spaceHeld_ = true;
        UpdateLook();
    }
}

void TButton::KeyUp(const forms::KeyEvent& event) {
    if (event.key != forms::Key::Space || !spaceHeld_) {
        return;
    }
    spaceHeld_ = false;
    UpdateLook();
    Click();
}

void TButton::FocusChanged() {
    // Keys go to the focused control, so the release of Space would not arrive here; the hold ends
    // without a click.
    if (!Focused()) {
        spaceHeld_ = false;
    }
    Repaint();
}

void TButton::CaptionChanged() {
    Repaint();
}

void TButton::EnabledChanged() {
    if (!GetEnabled()) {
        // Ends a press under way: its release then finds no hold and clicks nothing.
        mouseHeld_ = spaceHeld_ = false;
    }
    Repaint();
}

void TButton::FontChanged() {
    TWinControl::FontChanged();
    Repaint();
}

void TButton::BoundsChanged() {
    TWinControl::BoundsChanged();
    Repaint();
}

bool TButton::Contains(int x, int y) const {
    const RECT face = GetClientRect();
    // Right and bottom edges are outside: on a face from 0 to 75, x 74 hits and 75 misses.
    return x >= face.left && x < face.right && y >= face.top && y < face.bottom;
}

bool TButton::Pushed() const {
    // Dragging off the face lifts it but keeps the hold; dragging back pushes it again.
    return spaceHeld_ || (mouseHeld_ && pointerInside_);
}

void TButton::UpdateLook() {
    if (Pushed() != pushedShown_) {
        Repaint();
    }
}
