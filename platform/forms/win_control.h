#pragma once
// TWinControl: a control with a native window from the backend, and a parent
// of other controls.
//
// The native window exists while the control can have one: a top-level
// control (a form) makes it when it is made; a child makes it when it is
// placed in a parent that has one, and loses it when taken out. Events of the
// window reach the protected hooks below from inside the backend's loop; an
// exception that escapes a hook is reported and the loop goes on, and the
// window is flushed after every event so that drawing shows at once. The
// pointer's comings, goings and presses, and key presses, are told to the
// application's forms::HintController too.
// Its Canvas draws onto the native window, in the control's font; it lets go
// of the window's context before the window goes.
// Controls are not destroyed from inside their own event hooks.

#include "forms/backend.h"
#include "forms/canvas.h"
#include "forms/control.h"

#include <memory>
#include <vector>

class TCustomForm;
class TApplication;

namespace forms {
class ControlObserver;
class HintController;
} // namespace forms

class TWinControl : public TControl {
public:
    static constexpr const char* kClassName = "TWinControl";

    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // The controls placed in this one, in the order they were placed.
    int GetControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* GetControl(int index) const; // std::out_of_range outside the list

    // The place among the parent's windowed children in the keyboard focus
    // order: the children's TabOrders are always 0 .. n - 1. Setting one
    // moves the control to that place and the others after it one on; a
    // value below 0 or past the end moves the control to the end. -1 while
    // the control has no parent; setting it then does nothing.
    int GetTabOrder() const;
    void SetTabOrder(int order);
    bool GetTabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }

    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    bool HandleAllocated() const { return window_ != nullptr; }
    forms::BackendWindow* NativeWindow() const { return window_.get(); }
    // The client area in client coordinates.
    virtual RECT GetClientRect() const;
    int GetClientWidth() const;
    int GetClientHeight() const;

    // Paints the whole client area now, if the control is showing.
    void Repaint();
    // Whether the window has painted after an expose since it was made.
    bool HasPainted() const { return painted_; }

protected:
    // Draws onto the native window; draws nothing while there is none.
    TCanvas* GetCanvas() { return &canvas_; }

    // The application whose backend makes this control's window: the first
    // owner that is one, else the global Application; throws
    // forms::BackendError when there is none.
    TApplication& OwningApplication() const;
    // The same, or null.
    TApplication* FindApplication() const;
    // Makes the native window, then those of the children; needs either a
    // top-level params or a parent with a window. Throws forms::BackendError.
    void CreateNativeWindow();
    void DestroyNativeWindow();
    virtual forms::WindowParams NativeWindowParams() const;
    TCustomForm* ParentForm() const;
    // Whether the window reports the pointer's moves, crossings and releases
    // (forms::WindowParams::tracksPointer): a control that overrides MouseUp,
    // MouseMove, MouseEnter or MouseLeave, or shows a hint, needs them.
    virtual bool TracksPointer() const { return true; }
    // Tells the window when what TracksPointer says may have changed.
    void UpdatePointerTracking();

    // Window event hooks.
    virtual void Paint(const RECT& area);
    virtual void WindowResized(int clientWidth, int clientHeight);
    virtual void MouseDown(const forms::PointerEvent& event);
    virtual void MouseUp(const forms::PointerEvent& event);
    virtual void MouseMove(int x, int y, const forms::Modifiers& modifiers);
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void KeyDown(const forms::KeyEvent& event);
    virtual void KeyUp(const forms::KeyEvent& event);
    virtual void CloseRequested();
    // Called when the control gains or loses the focus.
    virtual void FocusChanged();
    // The window system made a top-level window the active one or not.
    virtual void ActivationChanged(bool active);
    // The screen's resolution changed; a form lays itself out anew for it.
    virtual void ScreenDpiChanged();
    // The application's accessibility observer, or null.
    forms::ControlObserver* Observer() const;

    void BoundsChanged() override;
    void VisibleChanged() override;
    void ParentChanged() override;
    void FontChanged() override;
    void HintChanged() override { UpdatePointerTracking(); }

private:
    friend class TControl;
    friend class TCustomForm;
    class NativeEvents;

    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void DetachControls();
    void CreateChildWindows();
    void PassFontToChildren();
    void FlushWindow();
    forms::HintController* Hints() const;

    std::unique_ptr<NativeEvents> events_; // outlives the window it listens to
    std::unique_ptr<forms::BackendWindow> window_;
    TCanvas canvas_; // after the window: destroyed first, while the window's context is there
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_; // windowed children in focus order
    bool tabStop_ = false;
    bool painted_ = false;
};
