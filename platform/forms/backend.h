#pragma once
// The seam between the class library and a window system. The class library
// knows windows only through these three interfaces; platform/x11 implements
// them on an X server, platform/wayland on a Wayland compositor (a library
// of its own, loaded only when chosen), platform/offscreen in memory for
// tests.
//
// "The screen" is what the window system lets a client know of it. On X11
// it is the X screen, its size in pixels. A Wayland client learns neither
// the screen's size nor where its windows are: there the screen is the
// coordinates of the top-level window under the pointer (PointerOnScreen
// is the pointer in them, a popup's bounds are placed in them), ScreenBounds
// is -2^20..2^20 each way, wide enough that nothing placed in it is moved,
// and the compositor keeps popups on the real screen itself.
//
// Contract, in the order things happen:
//  - TApplication asks the installed BackendFactory for a Backend when the
//    first window is created. A factory that cannot reach its window system
//    throws BackendError with a one-line reason naming the display.
//  - Backend::CreateWindow makes a native window, hidden, and remembers the
//    listener it is given; the listener outlives the window.
//  - Backend::Run delivers events to the listeners, one at a time on the
//    calling thread, and fires due timers, until Quit is called; then it
//    returns. If the window system goes away while it runs, it throws
//    BackendError; so it does when another client destroys a top-level
//    window, which the program could no longer show. A window's Hide, Flush
//    and end never throw for a lost connection (Run reports it): the
//    program's end tears its windows down on a connection that is gone.
//  - A window's DC draws straight onto it, at once, outside any event. Nothing
//    drawn is kept: after Exposed the listener repaints the area itself.
//  - A window may change its DC when its client size changes (an in-memory
//    window makes a new surface); callers fetch DC() for each drawing.
//
// Misuse raises the same on every backend:
//  - CreateWindow of a Child whose parent is null or a window of another
//    backend throws std::invalid_argument, and makes nothing.
//  - SetIcons with a size that CheckIcon refuses, or one that the window
//    system cannot take, throws std::invalid_argument and leaves the icon as
//    it was.
//  - BackendError is the window system's failure, never the caller's: it
//    cannot be reached, it went away, or it gave no window or context.
// One contract suite (tests/backend_contract) holds every backend to this;
// a new backend is done when it passes it. The hooks that default to
// "cannot" (AddLoopSource, ActivationChanged, ClientOriginOnScreen, Frame)
// are declared by each backend's driver there, and the suite holds the
// backend to what its driver declares.

#include "forms/loop_source.h"
#include "gdi/gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PointerButton { Left, Right, Middle, Other };

enum class Key { Tab, Space, Return, Escape, Other };

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool leftButton = false; // buttons held at the moment of the event
    bool rightButton = false;
    bool middleButton = false;
};

struct PointerEvent {
    PointerButton button = PointerButton::Left; // presses and releases only
    Modifiers modifiers;
    int x = 0; // window client coordinates
    int y = 0;
    std::uint64_t timeMs = 0; // the window system's clock, for double clicks
};

struct KeyEvent {
    Key key = Key::Other;
    Modifiers modifiers;
    // What the window system said of the key, for listeners that look past
    // the five keys above (an accessibility layer passes them on).
    std::uint32_t keysym = 0;  // the X keysym, 0 when unknown
    std::uint32_t keycode = 0; // the X keycode (evdev code + 8), 0 when unknown
    std::string text;          // UTF-8 the key types; empty for none
    std::uint64_t timeMs = 0;  // the window system's clock
};

// What a native window reports. Called only from inside Backend::Run. Every
// report is ignored unless overridden, so a listener names only what it uses.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void Exposed(const RECT& /*area*/) {} // client coordinates, not erased
    virtual void Resized(int /*clientWidth*/, int /*clientHeight*/) {}
    virtual void PointerPressed(const PointerEvent& /*event*/) {}
    virtual void PointerReleased(const PointerEvent& /*event*/) {}
    virtual void PointerMoved(int /*x*/, int /*y*/, const Modifiers& /*modifiers*/) {}
    virtual void PointerEntered() {}
    virtual void PointerLeft() {}
    // Keys go to the top-level window only; the class library routes them to
    // the control that has the focus.
    virtual void KeyPressed(const KeyEvent& /*event*/) {}
    virtual void KeyReleased(const KeyEvent& /*event*/) {}
    virtual void CloseRequested() {} // the user or window manager asks to close
    // A top-level window became the active one (it has the keyboard) or
    // stopped being it. Backends that cannot tell never call it.
    virtual void ActivationChanged(bool /*active*/) {}
    // The screen's resolution (Backend::ScreenDpi) changed while the program
    // runs: the window's contents are laid out anew for it. Top-level
    // windows only; backends whose resolution is fixed never call it.
    virtual void ScreenDpiChanged() {}
};

// One size of a window's icon: 32-bit ARGB pixels, row by row. An empty one
// (0 by 0) stands for no picture.
struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// Throws std::invalid_argument unless icon has a size of at least 0 by 0
// and exactly width * height pixels.
void CheckIcon(const IconImage& icon);
// CheckIcon of every size.
void CheckIcons(std::span<const IconImage> sizes);

// The frame around a top-level window's client area when the window system
// does not tell it (no window manager, or one that does not say): left, top,
// right, bottom in pixels.
inline constexpr RECT kDefaultFrame{8, 31, 8, 8};

struct WindowParams {
    enum class Kind {
        TopLevel, // framed, managed; bounds are the outer frame on the screen
        Child,    // inside parent's client area; bounds relative to it
        Popup,    // unmanaged, borderless (hints); bounds on the screen
    };
    Kind kind = Kind::TopLevel;
    class BackendWindow* parent = nullptr; // Child only
    RECT bounds{0, 0, 0, 0};
    std::string titleUtf8; // TopLevel only
    // Whether the control hears the pointer's moves, crossings and releases;
    // presses come regardless. A window system that sends input on request
    // (X11) then spares itself and the program the input nothing listens to:
    // in a flood of presses, a release each.
    bool tracksPointer = true;
};

class BackendWindow {
public:
    virtual ~BackendWindow() = default; // destroys the native window
    // A device context that draws onto the window; owned by the window and
    // valid until the client size changes or the window ends.
    virtual HDC DC() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetTitle(std::string_view utf8) = 0;
    // The icon in every size it comes in, for the window system to pick
    // from; empty sizes are left out, and none at all takes the icon away.
    // Throws std::invalid_argument for a malformed size, changing nothing.
    virtual void SetIcons(std::span<const IconImage> sizes) = 0;
    void SetIcon(const IconImage& icon) { SetIcons({&icon, 1}); }
    virtual void SetBounds(const RECT& bounds) = 0; // same meaning as WindowParams::bounds
    virtual SIZE ClientSize() const = 0;
    // The frame around the client area of a top-level window (the class
    // library asks top-level windows only): what the window system reports,
    // else kDefaultFrame.
    virtual RECT Frame() const { return kDefaultFrame; }
    // Where the client area's top-left is on the screen now, as the window
    // system says; nullopt when it cannot tell (callers work it out from the
    // bounds). Asked rarely (accessibility clients), so it may be a round trip.
    virtual std::optional<POINT> ClientOriginOnScreen() const { return std::nullopt; }
    // Pushes what was drawn to the screen; drawing outside events needs it.
    virtual void Flush() = 0;
    // Same meaning as WindowParams::tracksPointer; where the window system
    // sends all input anyway, nothing changes.
    virtual void SetTracksPointer(bool tracks) { (void)tracks; }
};

class Backend {
public:
    using TimerId = std::uint64_t;

    virtual ~Backend() = default;
    virtual std::unique_ptr<BackendWindow> CreateWindow(const WindowParams& params,
                                                        WindowListener& listener) = 0;
    virtual int ScreenDpi() const = 0;     // 96 unless the screen says otherwise
    virtual RECT ScreenBounds() const = 0; // in pixels
    virtual POINT PointerOnScreen() const = 0;
    virtual std::uint64_t NowMs() const = 0; // monotonic
    // Runs callback once, from inside Run, after delayMs; 0 is never an id.
    virtual TimerId StartTimer(std::uint64_t delayMs, std::function<void()> callback) = 0;
    virtual void StopTimer(TimerId id) = 0;
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // Runs source inside Run from now on, beside the window system (see
    // forms/loop_source.h), until it is removed; the source outlives that.
    // False when the backend cannot watch other sources.
    virtual bool AddLoopSource(LoopSource& source) {
        (void)source;
        return false;
    }
    virtual void RemoveLoopSource(LoopSource& source) { (void)source; }
};

using BackendFactory = std::unique_ptr<Backend> (*)();

// Platform start-up installs the factory of the window system the programs
// run on; tests install their own.
void SetBackendFactory(BackendFactory factory);
BackendFactory GetBackendFactory();

} // namespace forms
