#pragma once
// A test's own connection to an X server: it finds the windows of the program
// under test, reads their properties and pixels, and plays the user through
// XTEST. Every failure throws std::runtime_error with a message that says
// what was being looked for.

#include "patience.h"
#include "rgb_image.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace x11test {

using namespace std::chrono_literals;

// A window's client area on the screen.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// An unmanaged window (a hint, a menu) as it is on the screen now.
struct PopupWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    WindowGeometry geometry;
    RgbImage pixels;
};

enum class MouseButton : std::uint8_t { Left = 1, Middle = 2, Right = 3 };
enum class KeyName { Tab, Space, Return, Escape, A, Right, Down };

// Keys held around a click or a key stroke.
struct Held {
    bool shift = false;
    bool ctrl = false;
};

// Polls the condition every 20 ms until it holds (true) or the timeout has
// passed (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

class XDisplay {
public:
    // Connects to name, or to $DISPLAY when name is empty.
    explicit XDisplay(std::string name = {});
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    xcb_connection_t* Connection() const { return connection_.get(); }
    xcb_window_t Root() const { return screen_->root; }
    const std::string& Name() const { return name_; }
    WindowGeometry ScreenSize() const;
    // A round trip: everything sent before has been handled by the server.
    void Sync() const;
    xcb_atom_t Atom(std::string_view name) const;

    // Windows and their properties.
    // Top-level windows (at any depth under window-manager frames) whose
    // _NET_WM_NAME, or else WM_NAME, is exactly title.
    std::vector<xcb_window_t> FindWindowsByTitle(std::string_view title) const;
    // Waits until a window with the title exists; throws on timeout.
    xcb_window_t WaitForWindow(std::string_view title,
                               std::chrono::milliseconds timeout = kPatience) const;
    // _NET_WM_NAME (UTF-8), or WM_NAME when that is missing.
    std::string Title(xcb_window_t window) const;
    // The bytes of a property of any type; empty when it is missing.
    std::string PropertyBytes(xcb_window_t window, std::string_view property) const;
    // A property of 32-bit values (CARDINAL, ATOM, WINDOW); empty when missing.
    std::vector<std::uint32_t> Property32(xcb_window_t window, std::string_view property) const;
    bool IsViewable(xcb_window_t window) const;
    bool Exists(xcb_window_t window) const;
    void WaitUntilViewable(xcb_window_t window,
                           std::chrono::milliseconds timeout = kPatience) const;
    // Viewable, and its pixels have stopped changing (two reads 50 ms apart
    // agree); throws on timeout.
    RgbImage WaitUntilPainted(xcb_window_t window,
                              std::chrono::milliseconds timeout = kPatience) const;
    // Waits until the client area's pixels satisfy the predicate; throws on
    // timeout, after writing the last image to failurePng when one is named.
    RgbImage WaitForPixels(xcb_window_t window, const std::function<bool(const RgbImage&)>& ok,
                           std::chrono::milliseconds timeout = kPatience,
                           const std::string& failurePng = {}) const;
    // Waits until the window is gone (destroyed); false on timeout.
    bool WaitUntilGone(xcb_window_t window, std::chrono::milliseconds timeout = kPatience) const;
    WindowGeometry Geometry(xcb_window_t window) const;
    // The client area's pixels as the screen shows them; parts off the
    // screen read as black.
    RgbImage Capture(xcb_window_t window) const;
    // Mapped override-redirect windows, top-most last.
    std::vector<PopupWindow> PopupWindows() const;
    // Waits until the mapped override-redirect windows satisfy the
    // predicate, such as a hint having shown; throws on timeout.
    std::vector<PopupWindow>
    WaitForPopups(const std::function<bool(const std::vector<PopupWindow>&)>& ok,
                  std::chrono::milliseconds timeout = kPatience) const;

    // Input through XTEST, as a user would give it.
    void MovePointer(int screenX, int screenY);
    void MovePointerTo(xcb_window_t window, int x, int y); // client coordinates
    void PressButton(MouseButton button);
    void ReleaseButton(MouseButton button);
    // Moves there, holds the keys, presses and releases the button, lets go.
    void Click(xcb_window_t window, int x, int y, MouseButton button = MouseButton::Left,
               Held held = {});
    // Wheel or extra buttons by their X number.
    void ClickRawButton(xcb_window_t window, int x, int y, std::uint8_t button);
    void PressKey(KeyName key, Held held = {}); // press and release
    void HoldKey(KeyName key, bool down);       // press or release alone
    // Asks the window to close, as a window manager's close button does.
    void SendDeleteWindow(xcb_window_t window);
    void SetFocus(xcb_window_t window);

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    struct FreeKeySymbols {
        void operator()(xcb_key_symbols_t* k) const;
    };

    void FakeInput(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0);
    std::uint8_t KeycodeOf(std::uint32_t keysym) const;
    void HoldKeys(Held held, bool down);
    std::vector<xcb_window_t> Children(xcb_window_t window) const;

    std::string name_;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    xcb_screen_t* screen_ = nullptr;
    std::unique_ptr<xcb_key_symbols_t, FreeKeySymbols> keySymbols_;
};

} // namespace x11test
