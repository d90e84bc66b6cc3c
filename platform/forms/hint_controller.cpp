/*
 * Runs a hint through two timers: PointerOver starts the rest, its end calls ShowHint, and that
 * starts the timer that ends in HideHint. All steps share target_, a non-owning pointer, so Forget
 * must be called before a control ends.
 */
#include "forms/hint_controller.h"

#include "forms/application.h"
#include "forms/handler_guard.h"
#include "forms/hint_window.h"
#include "forms/win_control.h"

#include <exception>

namespace forms {

namespace {

bool HasHintToShow(const TControl& control) {
    return control.Showing() && control.GetShowHint() && !control.GetHint().empty();
}

} // namespace

HintController::HintController(TApplication& application) : application_(application) {}

// Defined here because destroying the unique_ptr needs the complete HintWindow, which the header
// only declares.
HintController::~HintController() = default;

void HintController::PointerOver(TWinControl& control, bool buttonHeld) {
    if (&control != target_) {
        // Runs before target_ changes, so the old control's rest and hint are gone when the new
        // one is recorded.
        HideHint();
        target_ = &control;
    }
    if (buttonHeld || (window_ && window_->Visible())) {
        return;
    }
    StartRest();
}

void HintController::PointerLeft(const TWinControl& control) {
    // A leave that arrives after the pointer has already entered another control must not end that
    // control's rest.
    if (&control != target_) {
        return;
    }
    HideHint();
    target_ = nullptr;
}

// Keeps target_, so the next move over the same control can start a new rest.
void HintController::Cancel() {
    HideHint();
}

void HintController::Deactivated(const TWinControl& form) {
    if (Concerns(form)) {
        HideHint();
    }
}

void HintController::Forget(const TWinControl& control) {
    if (!Concerns(control)) {
        return;
    }
    HideHint();
    target_ = nullptr;
}

const HintWindow* HintController::ShownWindow() const {
    return window_ && window_->Visible() ? window_.get() : nullptr;
}

void HintController::StartRest() {
    if (!HasHintToShow(*target_)) {
        restTimer_.Stop();
        return;
    }
    restTimer_.Start(application_.GetBackend(), kHintPauseMs,
                     [this] { RunGuarded([this] { ShowHint(); }); });
    PrepareWindow();
}

// The hint's window is made while the pointer rests, not when the hint is
// due, so that the first hint shows as fast as later ones.
void HintController::PrepareWindow() {
    if (!window_) {
        window_ = std::make_unique<HintWindow>(application_.GetBackend());
    }
    try {
        window_->Prepare(target_->GetHint());
    } catch (const std::exception&) {
        // The hint's Show tries again when due, and reports the failure then.
    }
}

void HintController::ShowHint() {
    // Checked again because the control may have been hidden or lost its hint text during the
    // pause.
    if (!target_ || !HasHintToShow(*target_)) {
        return;
    }
    Backend& backend = application_.GetBackend();
    if (!window_) {
        window_ = std::make_unique<HintWindow>(backend);
    }
    window_->Show(target_->GetHint(), backend.PointerOnScreen());
    hideTimer_.Start(backend, kHintHidePauseMs, [this] { RunGuarded([this] { HideHint(); }); });
    if (ControlObserver* observer = application_.GetControlObserver()) {
        observer->HintShown(*target_, *window_);
    }
}

void HintController::HideHint() {
    // Both timers stop even when no hint is visible, which is how a pending rest is cancelled; the
    // observer hears HintHidden only if a hint was showing.
    restTimer_.Stop();
    hideTimer_.Stop();
    if (!window_ || !window_->Visible()) {
        return;
    }
    window_->Hide();
    if (ControlObserver* observer = application_.GetControlObserver()) {
        observer->HintHidden();
    }
}

bool HintController::Concerns(const TWinControl& control) const {
    // Walks up from the target, so a form or container matches for a control inside it; without a
    // target the answer is false.
    for (const TControl* c = target_; c; c = c->GetParent()) {
        if (c == &control) {
            return true;
        }
    }
    return false;
}

} // namespace forms
