/*
 * Turns what the native window reports into stored bounds, handler calls and focus moves for a
 * top-level form. Keys arrive at the form and go on to activeControl_, a non-owning pointer that
 * SetActiveControl moves and ForgetControl clears. The stored size is the outer frame while the
 * window reports client sizes, so Frame() and the frame rule convert between the two. Color
 * reaches both an erasing brush and the canvas brush, which ColorChanged sets together.
 */
#include "forms/custom_form.h"

#include "forms/application.h"
#include "forms/frame_rule.h"
#include "forms/handler_guard.h"
#include "forms/hint_controller.h"
#include "forms/input.h"
#include "forms/screen_scaling.h"
#include "runtime/text.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// Read as left, top, width and height by the constructor; right and bottom can stand for the size
// because the origin is 0, 0.
constexpr RECT kDefaultFormBounds{0, 0, 320, 240};

} // namespace

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    SetParentFont(false);
    StoreBounds(kDefaultFormBounds.left, kDefaultFormBounds.top, kDefaultFormBounds.right,
                kDefaultFormBounds.bottom);
    background_.SetColor(GetColor());
    GetCanvas()->GetBrush()->SetColor(GetColor());
    // Comes last, once bounds and colours are set. Virtual calls made during this constructor
    // reach TCustomForm's overrides, not those of a class derived from it.
    CreateNativeWindow();
}

TCustomForm::~TCustomForm() {
    // The children go while the form is whole: they tell it when they had the focus.
    DestroyComponents();
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) {
        return;
    }
    // Null passes this test and takes the focus from whichever control has it; the form itself is
    // refused like a control of another form.
    if (control && (control == this || control->ParentForm() != this)) {
        return;
    }
    // The pointer moves before either control is told, so a control that asks for the active
    // control in FocusChanged already gets the new one.
    TWinControl* previous = std::exchange(activeControl_, control);
    if (previous) {
        previous->FocusChanged();
    }
    if (activeControl_) {
        activeControl_->FocusChanged();
    }
    if (forms::ControlObserver* observer = Observer()) {
        observer->FocusChanged(*this, previous, activeControl_);
    }
}

bool TCustomForm::SelectNext(bool forward) {
    // The form's own children in tab order; designs place no controls in controls.
    std::vector<TWinControl*> focusable;
    std::ranges::copy_if(tabList_, std::back_inserter(focusable),
                         [](const TWinControl* control) { return control->CanFocus(); });
    if (focusable.empty()) {
        return false;
    }
    const auto count = static_cast<std::ptrdiff_t>(focusable.size());
    const auto current = std::ranges::find(focusable, activeControl_);
    std::ptrdiff_t next = 0;
    // The active control is null or cannot take the focus now, so there is no position to step
    // from.
    if (current == focusable.end()) {
        next = forward ? 0 : count - 1;
    } else {
        // Adding count - 1 steps back by one without going below 0: with three controls, from
        // index 0 it gives (0 + 2) % 3 = 2, the last.
        next = ((current - focusable.begin()) + (forward ? 1 : count - 1)) % count;
    }
    SetActiveControl(focusable[static_cast<std::size_t>(next)]);
    return true;
}

RECT TCustomForm::GetClientRect() const {
    const SIZE client = forms::ClientSizeIn(RECT{0, 0, GetWidth(), GetHeight()}, Frame());
    return RECT{0, 0, client.cx, client.cy};
}

void TCustomForm::Close() {
    if (OnClose) {
        // An ordinary exception from OnClose is reported and the form still hides; a BackendError
        // passes through and skips the rest.
        forms::RunGuarded([&] { OnClose(this); });
    }
    Hide();
    OwningApplication().FormClosed(this);
}

void TCustomForm::AdjustToScreen() {
    const int screenDpi = OwningApplication().GetBackend().ScreenDpi();
    if (screenDpi <= 0 || pixelsPerInch_ <= 0 || screenDpi == pixelsPerInch_) {
        return;
    }
    forms::ScaleForm(*this, screenDpi, pixelsPerInch_);
    // Recording the new resolution keeps a second call from scaling again: a form made at 96 on a
    // 144 dpi screen grows by 144/96 once, then the two values match.
    pixelsPerInch_ = screenDpi;
}

void TCustomForm::DoCreate() {
    if (OnCreate) {
        forms::RunGuarded([&] { OnCreate(this); });
    }
}

forms::WindowParams TCustomForm::NativeWindowParams() const {
    forms::WindowParams params;
    params.kind = forms::WindowParams::Kind::TopLevel;
    params.bounds = GetBoundsRect();
    params.titleUtf8 = runtime::AnsiToUtf8(GetCaption());
    return params;
}

void TCustomForm::Paint(const RECT& area) {
    EraseBackground(area);
}

void TCustomForm::WindowResized(int clientWidth, int clientHeight) {
    // The window reports its client size, but the stored bounds are the outer frame, so the frame
    // sides are added back first.
    const SIZE outer = forms::OuterSizeFor(clientWidth, clientHeight, Frame());
    StoreBounds(GetLeft(), GetTop(), outer.cx, outer.cy);
    EraseBackground(RECT{0, 0, clientWidth, clientHeight});
    // Fires after the new bounds are stored and the background is erased, so the handler reads the
    // new size and what it draws is not wiped by this erase.
    if (OnResize) {
        OnResize(this);
    }
}

void TCustomForm::MouseDown(const forms::PointerEvent& event) {
    const std::optional<TMouseButton> button = forms::MouseButtonOf(event.button);
    if (!button) {
        return;
    }
    // The tracker is fed even when OnMouseDown is unset, so a handler bound between two presses
    // still gets a correct double-click state.
    const bool doubleClick = clicks_.Press(*button, event.x, event.y, event.timeMs);
    if (OnMouseDown) {
        OnMouseDown(this, *button, forms::PressShiftState(event.modifiers, *button, doubleClick),
                    event.x, event.y);
    }
}

void TCustomForm::KeyDown(const forms::KeyEvent& event) {
    if (event.key == forms::Key::Tab) {
        SelectNext(!event.modifiers.shift);
        return;
    }
    if (activeControl_) {
        activeControl_->KeyDown(event);
    }
}

void TCustomForm::KeyUp(const forms::KeyEvent& event) {
    // KeyDown keeps Tab for the form, so its release is dropped too; otherwise the newly focused
    // control would get a release without the press.
    if (event.key != forms::Key::Tab && activeControl_) {
        activeControl_->KeyUp(event);
    }
}

void TCustomForm::VisibleChanged() {
    TWinControl::VisibleChanged();
    // A control that held the focus before and can still take it keeps it.
    if (GetVisible() && !(activeControl_ && activeControl_->CanFocus())) {
        SelectNext(true);
    }
}

void TCustomForm::CloseRequested() {
    Close();
}

void TCustomForm::CaptionChanged() {
    if (forms::BackendWindow* window = NativeWindow()) {
        window->SetTitle(runtime::AnsiToUtf8(GetCaption()));
    }
}

void TCustomForm::ColorChanged() {
    background_.SetColor(GetColor());
    GetCanvas()->GetBrush()->SetColor(GetColor());
    if (Showing()) {
        Repaint();
    }
}

void TCustomForm::ActivationChanged(bool active) {
    if (active == active_) {
        return;
    }
    // Set before the hints and the observer are called, so that GetActive() already gives them the
    // new state.
    active_ = active;
    if (!active) {
        if (forms::HintController* hints = Hints()) {
            hints->Deactivated(*this);
        }
    }
    if (forms::ControlObserver* observer = Observer()) {
        observer->ActivationChanged(*this);
    }
}

void TCustomForm::AnnounceDrawnText(const AnsiString& text) {
    if (forms::ControlObserver* observer = Observer()) {
        observer->TextDrawn(*this, text);
    }
}

// Clears the focus when control is the active control or one of its ancestors, since the focus
// would go with it. The pointer is dropped directly, not through SetActiveControl, so FocusChanged
// is not called on a control that is going.
void TCustomForm::ForgetControl(TControl* control) {
    for (const TWinControl* c = activeControl_; c; c = c->GetParent()) {
        if (c == control) {
            activeControl_ = nullptr;
            return;
        }
    }
}

void TCustomForm::EraseBackground(const RECT& area) {
    if (forms::BackendWindow* window = NativeWindow()) {
        if (const HDC dc = window->DC()) {
            // Uses background_ and not the canvas brush, so a handler that changes the canvas
            // brush does not change the erase colour.
            FillRect(dc, &area, background_.GetHandle());
        }
    }
}

RECT TCustomForm::Frame() const {
    const forms::BackendWindow* window = NativeWindow();
    return window ? window->Frame() : forms::kDefaultFrame;
}
