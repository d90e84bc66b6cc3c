#pragma once
// The backend contract suite's view of a backend: the backend itself, and a
// thin driver that plays the user and looks at the screen. Each backend
// brings one (offscreen_driver.h, x11_driver.h); the suite runs the same
// cases against every one.

#include "forms/backend.h"
#include "recording_listener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace backend_contract {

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

    // Runs the loop until done holds; false when it does not in time.
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
    // Runs the loop while ms pass on the backend's clock.
    virtual void Wait(std::uint64_t ms) = 0;
    // Lets what was asked of the window system so far arrive and be handled.
    virtual void Settle() = 0;

    // The colour at client (x, y) of window as the screen shows it.
    virtual COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) = 0;

    // A window the backend did not make.
    static forms::BackendWindow& ForeignWindow();

    std::unique_ptr<forms::BackendWindow>
    MakeWindow(forms::WindowParams::Kind kind, const RECT& bounds, forms::WindowListener& listener,
               forms::BackendWindow* parent = nullptr, const std::string& title = "contract");
    // A top-level window, shown, after its first Expose has been handled.
    std::unique_ptr<forms::BackendWindow> ShowTopLevel(const RECT& bounds,
                                                       RecordingListener& listener,
                                                       const std::string& title = "contract");

protected:
    // RunUntil of a backend on a real window system: runs its loop, looking
    // at done every few milliseconds from a timer, for up to 5 s.
    static bool RunRealLoopUntil(forms::Backend& backend, const std::function<bool()>& done);
};

RECT Bounds(int left, int top, int width, int height);

} // namespace backend_contract
