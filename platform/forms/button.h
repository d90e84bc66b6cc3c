#pragma once
// TButton: a push button (forms/button_face.h gives its look), in its
// parent's font by default.
//
// Pressing it: a left press over it and the release over it, Space pressed
// and released while it has the focus, or Return while it has the focus,
// calls Click, which runs OnClick where one is bound and else does nothing.
// It shows pushed while a left press that began on it is held with the
// pointer over it, and while Space holds it; a release elsewhere, or the
// focus going while Space holds it, presses nothing. A left press gives it
// the focus. A disabled button takes no press. It repaints itself on every
// expose of its window and whenever its look changes.

#include "forms/events.h"
#include "forms/win_control.h"

class TButton : public TWinControl {
public:
    static constexpr const char* kClassName = "TButton";

    explicit TButton(TComponent* AOwner);

    void Click();

    TNotifyEvent OnClick;

protected:
    void Paint(const RECT& area) override;
    void MouseDown(const forms::PointerEvent& event) override;
    void MouseUp(const forms::PointerEvent& event) override;
    void MouseMove(int x, int y, const forms::Modifiers& modifiers) override;
    void KeyDown(const forms::KeyEvent& event) override;
    void KeyUp(const forms::KeyEvent& event) override;
    void FocusChanged() override;
    void CaptionChanged() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void BoundsChanged() override;

private:
    bool Contains(int x, int y) const;
    bool Pushed() const;
    // Repaints when the pushed look is no longer the one shown.
    void UpdateLook();

    bool mouseHeld_ = false;     // a left press began on the button and is held
    bool pointerInside_ = false; // while held: the pointer is over the button
    bool spaceHeld_ = false;
    bool pushedShown_ = false;
};
