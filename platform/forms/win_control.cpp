/*
 * Ties a control to its native window and to the controls placed in it. Window events arrive at
 * NativeEvents, which calls the matching hook under a guard, flushes the window and passes pointer
 * and key news to the hint controller. Windows are made from the parent down and dropped from the
 * children up, because a child window is made inside its parent's. The form holds the focus, while
 * a parent keeps the placing order and the tab order of its children in two lists that are kept in
 * step.
 */
#include "forms/win_control.h"

#include "forms/application.h"
#include "forms/custom_form.h"
#include "forms/handler_guard.h"

#include <algorithm>
#include <stdexcept>
#include <string>

// Forwards the native window's events to the control's hooks, guarded, and
// flushes the window after each.
class TWinControl::NativeEvents final : public forms::WindowListener {
public:
    explicit NativeEvents(TWinControl& control) : control_(control) {}

    void Exposed(const RECT& area) override {
        Deliver([&] { control_.Paint(area); });
        // Set after the guarded Paint, so it becomes true even when the hook threw; Repaint does
        // not set it.
        control_.painted_ = true;
        if (TApplication* application = control_.FindApplication()) {
            application->ControlPainted();
        }
    }
    void Resized(int clientWidth, int clientHeight) override {
        Deliver([&] { control_.WindowResized(clientWidth, clientHeight); });
    }
    // A press hides the hint before the control hears of it.
    void PointerPressed(const forms::PointerEvent& event) override {
        TellHints([](forms::HintController& hints) { hints.Cancel(); });
        Deliver([&] { control_.MouseDown(event); });
    }
    void PointerReleased(const forms::PointerEvent& event) override {
        Deliver([&] { control_.MouseUp(event); });
    }
    void PointerMoved(int x, int y, const forms::Modifiers& modifiers) override {
        Deliver([&] { control_.MouseMove(x, y, modifiers); });
        // A move with a button down is a drag or a press in progress, and the hint controller is
        // told so.
        const bool held = modifiers.leftButton || modifiers.rightButton || modifiers.middleButton;
        TellHints([&](forms::HintController& hints) { hints.PointerOver(control_, held); });
    }
    void PointerEntered() override {
        Deliver([&] { control_.MouseEnter(); });
        TellHints([&](forms::HintController& hints) { hints.PointerOver(control_, false); });
    }
    void PointerLeft() override {
        Deliver([&] { control_.MouseLeave(); });
        TellHints([&](forms::HintController& hints) { hints.PointerLeft(control_); });
    }
    void KeyPressed(const forms::KeyEvent& event) override {
        // The observer comes first: a key it consumes neither cancels the hint nor reaches
        // KeyDown.
        if (ObserverConsumes(event, true)) {
            return;
        }
        TellHints([](forms::HintController& hints) { hints.Cancel(); });
        Deliver([&] { control_.KeyDown(event); });
    }
    void KeyReleased(const forms::KeyEvent& event) override {
        if (ObserverConsumes(event, false)) {
            return;
        }
        Deliver([&] { control_.KeyUp(event); });
    }
    void CloseRequested() override {
        Deliver([&] { control_.CloseRequested(); });
    }
    void ActivationChanged(bool active) override {
        Deliver([&] { control_.ActivationChanged(active); });
    }
    void ScreenDpiChanged() override {
        Deliver([&] { control_.ScreenDpiChanged(); });
    }

private:
    // Keys come to top-level windows only, so control_ is the form; the
    // observer (a screen reader behind it) hears each before the program.
    bool ObserverConsumes(const forms::KeyEvent& event, bool pressed) {
        auto* form = dynamic_cast<TCustomForm*>(&control_);
        forms::ControlObserver* observer = control_.Observer();
        // Stays false without a form or an observer, or when the observer throws before it
        // answers, so the key still reaches the control.
        bool consumed = false;
        if (form && observer) {
            forms::RunGuarded([&] { consumed = observer->KeyArriving(*form, event, pressed); });
        }
        return consumed;
    }
    template <class Hook> void Deliver(const Hook& hook) {
        // The guard keeps a hook's exception from leaving here, so the flush below runs after a
        // failed hook too.
        forms::RunGuarded(hook);
        control_.FlushWindow();
    }
    template <class Notice> void TellHints(const Notice& notice) {
        if (forms::HintController* hints = control_.Hints()) {
            forms::RunGuarded([&] { notice(*hints); });
        }
    }

    TWinControl& control_;
};

TWinControl::TWinControl(TComponent* AOwner)
    : TControl(AOwner), events_(std::make_unique<NativeEvents>(*this)),
      canvas_([this] { return window_ ? window_->DC() : HDC{}; }) {
    // The canvas has a font object of its own, so the control's font is copied into it here and
    // again in FontChanged.
    canvas_.GetFont()->Assign(*GetFont());
}

// Parts of derived classes are already gone here, so virtual calls end in this class. The observer
// is told first, while the placed controls and the window are still there.
TWinControl::~TWinControl() {
    if (forms::ControlObserver* observer = Observer()) {
        observer->ControlDestroyed(*this);
    }
    // Owned components may be placed in this control; they go while it is whole.
    DestroyComponents();
    // What is left belongs to other owners and lives on, so it must lose its pointer to this
    // parent.
    DetachControls();
    // The canvas, then the window, go with the members.
    if (window_) {
        // DestroyNativeWindow tells the hints itself when it drops a window, so only a control
        // that still has one does it here.
        if (forms::HintController* hints = Hints()) {
            hints->Forget(*this);
        }
    }
}

TControl* TWinControl::GetControl(int index) const {
    if (index < 0 || index >= GetControlCount()) {
        throw std::out_of_range("GetControl: index " + std::to_string(index) + " is outside the " +
                                std::to_string(controls_.size()) + " placed controls");
    }
    return controls_[static_cast<std::size_t>(index)];
}

int TWinControl::GetTabOrder() const {
    const TWinControl* parent = GetParent();
    if (!parent) {
        return -1;
    }
    const auto found = std::ranges::find(parent->tabList_, this);
    return static_cast<int>(found - parent->tabList_.begin());
}

void TWinControl::SetTabOrder(int order) {
    TWinControl* parent = GetParent();
    if (!parent) {
        return;
    }
    auto& list = parent->tabList_;
    std::erase(list, this);
    // The control is already out of the list, so order counts among the others. With A B C D,
    // moving A to 2 leaves B C D and gives B C A D; moving it to 3 equals the remaining size and
    // takes the end.
    const bool inRange = order >= 0 && static_cast<std::size_t>(order) < list.size();
    const auto place =
        inRange ? static_cast<std::ptrdiff_t>(order) : static_cast<std::ptrdiff_t>(list.size());
    list.insert(list.begin() + place, this);
}

bool TWinControl::CanFocus() const {
    return tabStop_ && GetEnabled() && Showing();
}

bool TWinControl::Focused() const {
    const TCustomForm* form = ParentForm();
    // The form's active control is the only record of the focus; the control keeps no flag that
    // could disagree with it.
    return form && form->GetActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (TCustomForm* form = ParentForm()) {
        form->SetActiveControl(this);
    }
}

RECT TWinControl::GetClientRect() const {
    // The client area here is the whole control. GetClientWidth and GetClientHeight go through
    // this virtual method, so an override changes them too.
    return RECT{0, 0, GetWidth(), GetHeight()};
}

int TWinControl::GetClientWidth() const {
    const RECT r = GetClientRect();
    return r.right - r.left;
}

int TWinControl::GetClientHeight() const {
    const RECT r = GetClientRect();
    return r.bottom - r.top;
}

void TWinControl::Repaint() {
    if (!window_ || !Showing()) {
        return;
    }
    // Takes the size from the window itself, not from GetClientRect, which an override may change.
    const SIZE size = window_->ClientSize();
    forms::RunGuarded([&] { Paint(RECT{0, 0, size.cx, size.cy}); });
    FlushWindow();
}

TApplication& TWinControl::OwningApplication() const {
    TApplication* application = FindApplication();
    if (!application) {
        throw forms::BackendError("no application object: the platform has ended");
    }
    return *application;
}

TApplication* TWinControl::FindApplication() const {
    // Follows owners, not parents: a control placed in a form is found through whoever owns it.
    for (const TComponent* owner = GetOwner(); owner; owner = owner->GetOwner()) {
        if (auto* application = dynamic_cast<const TApplication*>(owner)) {
            return const_cast<TApplication*>(application);
        }
    }
    return Application;
}

forms::HintController* TWinControl::Hints() const {
    const TApplication* application = FindApplication();
    return application ? application->GetHintController() : nullptr;
}

void TWinControl::CreateNativeWindow() {
    if (window_) {
        return;
    }
    forms::WindowParams params = NativeWindowParams();
    params.tracksPointer = TracksPointer();
    if (params.kind == forms::WindowParams::Kind::Child && !params.parent) {
        return; // placed nowhere yet: made once the parent has a window
    }
    window_ = OwningApplication().GetBackend().CreateWindow(params, *events_);
    // Only child windows are shown here; a top-level window stays hidden until VisibleChanged or
    // other code shows it.
    if (GetVisible() && params.kind == forms::WindowParams::Kind::Child) {
        window_->Show();
    }
    // Comes after window_ is set, because each child reads it as its parent window and would
    // otherwise give up.
    CreateChildWindows();
}

void TWinControl::DestroyNativeWindow() {
    // Goes through the children even when this control has no window, and before its own is reset,
    // so that no child window outlives the one it sits in.
    for (TControl* control : controls_) {
        if (auto* child = dynamic_cast<TWinControl*>(control)) {
            child->DestroyNativeWindow();
        }
    }
    if (!window_) {
        return;
    }
    // Without a window the pointer cannot be over the control.
    if (forms::HintController* hints = Hints()) {
        hints->Forget(*this);
    }
    window_.reset();
}

forms::WindowParams TWinControl::NativeWindowParams() const {
    forms::WindowParams params;
    params.kind = forms::WindowParams::Kind::Child;
    // Null also when the parent has no window yet, which makes CreateNativeWindow return without
    // making one.
    params.parent = GetParent() ? GetParent()->NativeWindow() : nullptr;
    params.bounds = GetBoundsRect();
    return params;
}

void TWinControl::UpdatePointerTracking() {
    if (window_) {
        window_->SetTracksPointer(TracksPointer());
    }
}

TCustomForm* TWinControl::ParentForm() const {
    // Starts at the control itself, so a form is its own parent form.
    for (TWinControl* control = const_cast<TWinControl*>(this); control;
         control = control->GetParent()) {
        if (auto* form = dynamic_cast<TCustomForm*>(control)) {
            return form;
        }
    }
    return nullptr;
}

// The hooks do nothing by default, so a control overrides just those it needs.
void TWinControl::Paint(const RECT&) {}
void TWinControl::WindowResized(int, int) {}
void TWinControl::MouseDown(const forms::PointerEvent&) {}
void TWinControl::MouseUp(const forms::PointerEvent&) {}
void TWinControl::MouseMove(int, int, const forms::Modifiers&) {}
void TWinControl::MouseEnter() {}
void TWinControl::MouseLeave() {}
void TWinControl::KeyDown(const forms::KeyEvent&) {}
void TWinControl::KeyUp(const forms::KeyEvent&) {}
void TWinControl::CloseRequested() {}
void TWinControl::FocusChanged() {}
void TWinControl::ActivationChanged(bool) {}
void TWinControl::ScreenDpiChanged() {}

forms::ControlObserver* TWinControl::Observer() const {
    const TApplication* application = FindApplication();
    return application ? application->GetControlObserver() : nullptr;
}

void TWinControl::BoundsChanged() {
    if (window_) {
        // Asks NativeWindowParams instead of GetBoundsRect, so that an override of it also decides
        // where the window goes.
        window_->SetBounds(NativeWindowParams().bounds);
    }
}

void TWinControl::VisibleChanged() {
    if (!window_) {
        return;
    }
    if (GetVisible()) {
        window_->Show();
        return;
    }
    // The window is kept while hidden, so showing the control again needs no new one.
    window_->Hide();
    if (forms::HintController* hints = Hints()) {
        hints->Forget(*this);
    }
}

void TWinControl::ParentChanged() {
    // A top-level window (a form) keeps its own window wherever it is placed.
    if (NativeWindowParams().kind != forms::WindowParams::Kind::Child) {
        return;
    }
    // The old window was made inside the former parent's, so it is dropped and made anew, together
    // with those of the children.
    DestroyNativeWindow();
    if (GetParent() && GetParent()->HandleAllocated()) {
        CreateNativeWindow();
    }
}

void TWinControl::FontChanged() {
    canvas_.GetFont()->Assign(*GetFont());
    PassFontToChildren();
}

void TWinControl::InsertControl(TControl* control) {
    controls_.push_back(control);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        // A new control joins at the end of the tab order; plain controls have no window and get
        // no place in it.
        tabList_.push_back(windowed);
    }
    if (forms::ControlObserver* observer = Observer()) {
        observer->ControlsChanged(*this);
    }
}

void TWinControl::RemoveControl(TControl* control) {
    if (TCustomForm* form = ParentForm()) {
        // The form hears of it while the control is still in the lists and has its parent.
        form->ForgetControl(control);
    }
    std::erase(controls_, control);
    // For a control without a window nothing matches, and the tab list stays as it is.
    std::erase(tabList_, control);
    control->parent_ = nullptr;
    if (forms::ControlObserver* observer = Observer()) {
        observer->ControlsChanged(*this);
    }
}

void TWinControl::DetachControls() {
    // Looked up once for the whole loop. When a form itself is being destroyed, the cast no longer
    // finds it, so this is an outer form or null.
    TCustomForm* form = ParentForm();
    for (TControl* control : controls_) {
        if (form) {
            form->ForgetControl(control);
        }
        if (auto* child = dynamic_cast<TWinControl*>(control)) {
            child->DestroyNativeWindow();
        }
        // Clears the pointer directly; RemoveControl would erase from controls_ while this loop
        // walks it.
        control->parent_ = nullptr;
    }
    controls_.clear();
    tabList_.clear();
}

void TWinControl::CreateChildWindows() {
    for (TControl* control : controls_) {
        if (auto* child = dynamic_cast<TWinControl*>(control)) {
            // Each child makes its own children's windows in turn, so one call covers the whole
            // tree below.
            child->CreateNativeWindow();
        }
    }
}

void TWinControl::PassFontToChildren() {
    for (TControl* control : controls_) {
        // Reaches plain controls as well as windowed ones; each decides in FollowParentFont what
        // to do.
        control->FollowParentFont();
    }
}

void TWinControl::FlushWindow() {
    if (window_) {
        window_->Flush();
    }
}
