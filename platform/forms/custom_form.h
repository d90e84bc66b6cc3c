#pragma once
// TCustomForm: a top-level window.
//
// Left, Top, Width and Height are the outer frame on the screen; the client
// area is that less the frame. The window is made hidden when the form is
// made (the first form connects the application to its window system).
//
// The form keeps no backing store: an expose erases the exposed area to
// Color, a resize erases everything, and nothing drawn is remembered. Its
// Canvas (the same object every time) draws onto the window at once with a
// black 1-pixel pen, a brush of Color and the form's Font, text transparent.
//
// OnMouseDown fires for every press of the left, right or middle button over
// the client area, Sender the form; Shift holds the modifiers, the held
// buttons with the pressed one, and ssDouble for the second press of a
// double click (forms::ClickTracker). Closing the main form ends
// Application->Run.
//
// Keyboard: the window system gives keys to the form, which passes them to
// the control that has the focus (ActiveControl). When the form is shown
// without one, the first focusable control in tab order takes the focus; Tab
// moves it to the next by TabOrder and Shift+Tab to the previous, round at
// either end.

#include "forms/canvas.h"
#include "forms/click_tracker.h"
#include "forms/events.h"
#include "forms/win_control.h"

#include <memory>

class TCustomForm : public TWinControl {
public:
    static constexpr const char* kClassName = "TCustomForm";

    // Throws forms::BackendError when the window system cannot be reached.
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    using TWinControl::GetCanvas;

    bool GetOldCreateOrder() const { return oldCreateOrder_; }
    void SetOldCreateOrder(bool value) { oldCreateOrder_ = value; }
    // The screen resolution the design was made at; AdjustToScreen scales
    // from it to the running screen's.
    int GetPixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
    int GetTextHeight() const { return textHeight_; }
    void SetTextHeight(int value) { textHeight_ = value; }

    TWinControl* GetActiveControl() const { return activeControl_; }
    // Moves the focus to control (null: to the form); refused for a control
    // outside this form.
    void SetActiveControl(TWinControl* control);
    // Moves the focus to the next (or previous) focusable control in tab
    // order, round at the end; from none (or an unfocusable one) to the first
    // (or last). False when no control can take the focus.
    bool SelectNext(bool forward);

    RECT GetClientRect() const override;
    // Whether the window system has made this the active window.
    bool GetActive() const { return active_; }

    // Tells an assistive client that text was drawn on the client area, in
    // the form's encoding, so that a screen reader says what a sighted user
    // sees appear; nothing without one.
    void AnnounceDrawnText(const AnsiString& text);

    // Hides the form; closing the main form ends Application->Run.
    void Close();
    // Scales the form's Width and Height, its children's bounds and the font
    // heights by the screen's dpi over PixelsPerInch; Left and Top stay.
    void AdjustToScreen();
    // Fires OnCreate; an exception that escapes it is reported, not passed on.
    void DoCreate();

    TNotifyEvent OnCreate;
    TMouseEvent OnMouseDown;
    TNotifyEvent OnResize;
    TNotifyEvent OnClose;

protected:
    forms::WindowParams NativeWindowParams() const override;
    // A form hears presses alone (OnMouseDown), unless it has a hint of its
    // own to show; its controls have windows of their own.
    bool TracksPointer() const override { return GetShowHint() && !GetHint().empty(); }
    void Paint(const RECT& area) override;
    void WindowResized(int clientWidth, int clientHeight) override;
    void MouseDown(const forms::PointerEvent& event) override;
    void KeyDown(const forms::KeyEvent& event) override;
    void KeyUp(const forms::KeyEvent& event) override;
    void VisibleChanged() override;
    void CloseRequested() override;
    void CaptionChanged() override;
    void ColorChanged() override;
    void ActivationChanged(bool active) override;
    // The same scaling as at start, from the resolution the form is at now.
    void ScreenDpiChanged() override { AdjustToScreen(); }

private:
    friend class TWinControl;
    void ForgetControl(TControl* control);
    void EraseBackground(const RECT& area);
    RECT Frame() const;

    TBrush background_;
    forms::ClickTracker clicks_;
    TWinControl* activeControl_ = nullptr;
    bool active_ = false;
    bool oldCreateOrder_ = false;
    int pixelsPerInch_ = 96;
    int textHeight_ = 0;
};
