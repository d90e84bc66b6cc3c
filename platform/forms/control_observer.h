#pragma once
// ControlObserver: what an accessibility layer hears from the class library.
// The application holds at most one (TApplication::SetControlObserver) and
// owns it; it goes before the application's forms and backend. Every call
// comes on the event loop's thread, after the change, and must not throw.

#include "runtime/text.h"

class TControl;
class TCustomForm;
class TWinControl;

namespace forms {

class HintWindow;
struct KeyEvent;

// Each notice does nothing unless an observer overrides it: one that only
// watches keys, or only waits to be replaced, leaves the rest.
class ControlObserver {
public:
    virtual ~ControlObserver() = default;
    // The form's focused control changed (either may be null: the form itself).
    virtual void FocusChanged(TCustomForm& /*form*/, TWinControl* /*previous*/,
                              TWinControl* /*current*/) {}
    // The window system made the form the active window, or took that away.
    virtual void ActivationChanged(TCustomForm& /*form*/) {}
    // A hint shows for control in window; a shown hint was hidden.
    virtual void HintShown(const TWinControl& /*control*/, const HintWindow& /*window*/) {}
    virtual void HintHidden() {}
    // A control was placed in parent or taken out of it.
    virtual void ControlsChanged(TWinControl& /*parent*/) {}
    // control is being destroyed: forget it; it is no longer whole.
    virtual void ControlDestroyed(const TWinControl& /*control*/) {}
    // A key was pressed (or released) in form's window, before the program
    // handles it. True when the observer consumed it (a screen reader's
    // command): then the program never hears of it. Unlike the notices
    // above, this comes before the change; an observer that watches no keys
    // takes none.
    virtual bool KeyArriving(TCustomForm& /*form*/, const KeyEvent& /*event*/, bool /*pressed*/) {
        return false;
    }
    // The program drew text onto the form's client area that its user
    // should hear (TCustomForm::AnnounceDrawnText); an observer that has
    // nothing to say with it may leave it.
    virtual void TextDrawn(TCustomForm& /*form*/, const AnsiString& /*text*/) {}
};

} // namespace forms
