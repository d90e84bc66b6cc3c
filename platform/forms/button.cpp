#include "forms/button.h"

#include "forms/handler_guard.h"

namespace {

constexpr int kDefaultWidth = 75;
constexpr int kDefaultHeight = 25;
constexpr int kFocusInset = 4;

} // namespace

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetTabStop(true);
    StoreBounds(0, 0, kDefaultWidth, kDefaultHeight);
    canvas_ = std::make_unique<TCanvas>([this] {
        forms::BackendWindow* window = NativeWindow();
        return window ? window->DC() : HDC{};
    });
    canvas_->GetFont()->Assign(*GetFont());
}

TButton::~TButton() {
    // The canvas lets go of the window's context before the window goes.
    canvas_.reset();
}

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}

void TButton::Paint(const RECT&) {
    const RECT face = GetClientRect();
    canvas_->GetBrush()->SetColor(clBtnFace);
    canvas_->FillRect(face);
    DrawEdges(face);
    DrawCaption(face);
    if (Focused())
        canvas_->DrawFocusRect(RECT{face.left + kFocusInset, face.top + kFocusInset,
                                    face.right - kFocusInset, face.bottom - kFocusInset});
}

void TButton::DrawEdges(const RECT& face) {
    if (face.right - face.left < 2 || face.bottom - face.top < 2)
        return;
    const int right = face.right - 1;
    const int bottom = face.bottom - 1;
    TPen& pen = *canvas_->GetPen();
    // Light from the upper left; pressed, the face sinks.
    pen.SetColor(pressed_ ? cl3DDkShadow : clBtnHighlight);
    canvas_->MoveTo(face.left, bottom);
    canvas_->LineTo(face.left, face.top);
    canvas_->LineTo(right + 1, face.top);
    pen.SetColor(pressed_ ? clBtnHighlight : cl3DDkShadow);
    canvas_->MoveTo(face.left, bottom);
    canvas_->LineTo(right, bottom);
    canvas_->LineTo(right, face.top - 1);
    pen.SetColor(clBtnShadow);
    if (!pressed_ && right - face.left > 2 && bottom - face.top > 2) {
        canvas_->MoveTo(face.left + 1, bottom - 1);
        canvas_->LineTo(right - 1, bottom - 1);
        canvas_->LineTo(right - 1, face.top);
    }
}

void TButton::DrawCaption(const RECT& face) {
    const AnsiString& caption = GetCaption();
    if (caption.empty())
        return;
    canvas_->GetFont()->SetColor(GetEnabled() ? clBtnText : clGrayText);
    const SIZE extent = canvas_->TextExtent(caption);
    const int shift = pressed_ ? 1 : 0;
    canvas_->TextOut(face.left + (face.right - face.left - extent.cx) / 2 + shift,
                     face.top + (face.bottom - face.top - extent.cy) / 2 + shift, caption);
}

void TButton::MouseDown(const forms::PointerEvent& event) {
    if (event.button != forms::PointerButton::Left || !GetEnabled())
        return;
    SetFocus();
    pressed_ = true;
    Repaint();
}

void TButton::MouseUp(const forms::PointerEvent& event) {
    if (event.button != forms::PointerButton::Left || !pressed_)
        return;
    pressed_ = false;
    Repaint();
    const RECT face = GetClientRect();
    if (event.x >= face.left && event.x < face.right && event.y >= face.top &&
        event.y < face.bottom)
        Click();
}

void TButton::KeyDown(const forms::KeyEvent& event) {
    if (GetEnabled() && (event.key == forms::Key::Space || event.key == forms::Key::Return))
        Click();
}

void TButton::FocusChanged() {
    Repaint();
}

void TButton::CaptionChanged() {
    Repaint();
}

void TButton::EnabledChanged() {
    Repaint();
}

void TButton::FontChanged() {
    canvas_->GetFont()->Assign(*GetFont());
    TWinControl::FontChanged();
    Repaint();
}

void TButton::BoundsChanged() {
    TWinControl::BoundsChanged();
    Repaint();
}
