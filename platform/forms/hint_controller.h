#pragma once
// HintController: when the hint of a control shows and hides.
//
// A control has a hint to show while it is showing, its effective ShowHint is
// true and its Hint is not empty. Once the pointer rests kHintPauseMs over
// such a control (each move over it while no hint shows starts the rest
// again), the hint shows: the text the control holds at that moment, near
// the pointer. It stays while the pointer moves over the control, and goes
// when the pointer leaves it, a pointer button or a key is pressed anywhere,
// the control is hidden, loses its window or ends, its form stops being the
// active window, or after kHintHidePauseMs.
// After that the next move over a control starts a new rest, also over the
// same control. Moving from one control straight onto another hides the
// first hint; the second shows after a rest of its own. No rest starts while
// a pointer button is held.
//
// Timing runs on Backend timers, so a virtual clock drives it in tests.

#include "forms/backend_timer.h"

#include <cstdint>
#include <memory>

class TApplication;
class TWinControl;

namespace forms {

class HintWindow;

inline constexpr std::uint64_t kHintPauseMs = 500;
inline constexpr std::uint64_t kHintHidePauseMs = 2500;

class HintController {
public:
    explicit HintController(TApplication& application);
    ~HintController();
    HintController(const HintController&) = delete;
    HintController& operator=(const HintController&) = delete;

    // What the native window of control reports: the pointer came in or
    // moved over it, with a button held or not; the pointer left it.
    void PointerOver(TWinControl& control, bool buttonHeld);
    void PointerLeft(const TWinControl& control);
    // A press of a pointer button or a key: the hint goes, no rest runs.
    void Cancel();
    // form stopped being the active window: a hint of a control on it, or a
    // rest over one, goes, as a native tooltip goes with its window's focus.
    void Deactivated(const TWinControl& form);
    // control is hidden, loses its window or ends: what concerns it or a
    // control inside it goes, and the controller forgets it.
    void Forget(const TWinControl& control);

    // The hint window while a hint shows; null otherwise.
    const HintWindow* ShownWindow() const;

private:
    void StartRest();
    void PrepareWindow();
    void ShowHint();
    void HideHint();
    bool Concerns(const TWinControl& control) const;

    TApplication& application_;
    TWinControl* target_ = nullptr; // the control the pointer is over
    std::unique_ptr<HintWindow> window_;
    // Declared after the window: they stop before it goes.
    BackendTimer restTimer_;
    BackendTimer hideTimer_;
};

} // namespace forms
