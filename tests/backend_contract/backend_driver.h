#pragma once
// The backend contract suite's view of a backend: the backend itself, and a
// thin driver that plays the user and the window system and looks at the
// screen. Each backend brings one (offscreen_driver.h, x11_driver.h,
// wayland_contract_driver.h); the suite runs the same cases against every one.

#include "forms/backend.h"
#include "recording_listener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace backend_contract {

// Whether a backend implements one of the seam's hooks that default to
// "cannot". NotYet is a No that is meant to become a Yes: the cases hold the
// backend to saying it cannot, so they fail once it can, and the
// declaration is flipped then.
enum class Can { Yes, No, NotYet };

inline bool Says(Can can) {
    return can == Can::Yes;
}

// What a driver declares its backend does, each case checked against it.
struct Declaration {
    Can loopSources = Can::No;  // AddLoopSource takes a source and Run runs it
    Can activation = Can::No;   // ActivationChanged follows the active window
    Can clientOrigin = Can::No; // ClientOriginOnScreen says where the client area is
    // Run throws BackendError when the window system goes away while a popup
    // is up, and the windows can be drawn on, flushed and destroyed
    // afterwards without an exception. No: there is no window system to
    // take away.
    Can lostConnection = Can::No;
    // What a window draws and flushes outside Run shows without the loop,
    // each time: the promise of DC, not an optional hook.
    Can drawingOutsideTheLoop = Can::Yes;
};

class BackendDriver {
public:
    virtual ~BackendDriver() = default;

    virtual forms::Backend& Backend() = 0;

    // Input as a user gives it, at client (x, y) of window.
    virtual void Press(const forms::BackendWindow& window, int x, int y,
                       forms::PointerButton button) = 0;
    virtual void Release(const forms::BackendWindow& window, int x, int y,
                         forms::PointerButton button) = 0;
    virtual void Move(const forms::BackendWindow& window, int x, int y) = 0;
    // A key stroke to the window's top-level window, with Shift or Ctrl held.
    virtual void Key(const forms::BackendWindow& window, forms::Key key,
                     const forms::Modifiers& held) = 0;

    // Moves the pointer off every window of the backend.
    virtual void MoveOff() = 0;
    // The window system makes window's top-level window the active one, as
    // a user's click or a window manager does, or (active false) takes the
    // activation from it: to none, or to a window of the driver's own.
    virtual void Activate(const forms::BackendWindow& window, bool active) = 0;
    // The user asks the window system to close a top-level window.
    virtual void RequestClose(const forms::BackendWindow& window) = 0;
    // The window system goes away, as a crash of it would.
    virtual void CutConnection() = 0;
    // Destroys the backend; the windows it made live on.
    virtual void DestroyBackend() = 0;

    // Runs the loop until done holds; false when it does not within
    // x11test::kPatience (a bound for a hang, never a wait of its own).
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
    // Runs the loop while ms pass on the backend's clock.
    virtual void Wait(std::uint64_t ms) = 0;

    // The colour at client (x, y) of window as the screen shows it, once it
    // shows what the window drew there (a window system with a compositor
    // may show it a frame later).
    virtual COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) = 0;
    // PixelAt without running the backend's loop while it waits, for
    // drivers whose PixelAt runs it.
    virtual COLORREF PixelShownWithoutTheLoop(const forms::BackendWindow& window, int x, int y) {
        return PixelAt(window, x, y);
    }
    // Where the screen shows the client area's top-left; nothing when the
    // driver cannot tell.
    virtual std::optional<POINT> ClientOriginSeen(const forms::BackendWindow& window) = 0;

    // A window the backend did not make.
    static forms::BackendWindow& ForeignWindow();

    std::unique_ptr<forms::BackendWindow>
    MakeWindow(forms::WindowParams::Kind kind, const RECT& bounds, forms::WindowListener& listener,
               forms::BackendWindow* parent = nullptr, const std::string& title = "contract");
    // A top-level window, shown, after its first Expose has been handled.
    std::unique_ptr<forms::BackendWindow> ShowTopLevel(const RECT& bounds,
                                                       RecordingListener& listener,
                                                       const std::string& title = "contract");
};

// The driver of a backend on a real window system, whose loop waits on the
// steady clock: RunUntil runs the loop, looking at done every few
// milliseconds from a timer, for up to kPatience.
class RealLoopDriver : public BackendDriver {
public:
    bool RunUntil(const std::function<bool()>& done) final;
    void Wait(std::uint64_t ms) final;
};

RECT Bounds(int left, int top, int width, int height);

} // namespace backend_contract
