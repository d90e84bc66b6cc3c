#pragma once
// OffscreenBackend: the backend seam in memory, for tests. Deterministic: no
// real time, no window system.
//
// - Windows are memory DCs (OffscreenWindow); PixelAt reads a window with the
//   children shown in it. Windows() lists the live windows in creation order.
// - Input is scripted: Press, Release, Click, Move, Key (KeyDown, KeyUp), Close, Resize and
//   Expose queue events, Wait queues a clock step. Run delivers the queue in
//   order and returns when it is empty or Quit was called; what Quit left
//   stays queued. Presses go to the deepest shown window under the point, and
//   while a button is held, pointer events go to the window it was pressed
//   in. The modifiers an event carries hold the buttons held before it.
//   A window that does not track the pointer (WindowParams::tracksPointer)
//   hears only the presses, as on X11.
// - The clock is virtual: it starts at 0 and moves only by Advance (or a
//   queued Wait), which fires the timers that fall due, in order.
// - The window system's own notices are queued too: showing a window queues
//   an expose of it and of the windows shown in it; a programmatic change of
//   client size queues one Resized, which reports the size at delivery, and
//   an expose of the new surface.

#include "forms/backend.h"
#include "forms/timer_queue.h"
#include "offscreen/offscreen_window.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace offscreen {

struct ScreenSettings {
    int dpi = 96;
    SIZE size{1920, 1080};
};

class OffscreenBackend final : public forms::Backend {
public:
    explicit OffscreenBackend(ScreenSettings screen = {});
    ~OffscreenBackend() override;

    // forms::Backend
    std::unique_ptr<forms::BackendWindow> CreateWindow(const forms::WindowParams& params,
                                                       forms::WindowListener& listener) override;
    int ScreenDpi() const override { return screen_.dpi; }
    RECT ScreenBounds() const override;
    POINT PointerOnScreen() const override { return pointer_; }
    std::uint64_t NowMs() const override { return now_; }
    TimerId StartTimer(std::uint64_t delayMs, std::function<void()> callback) override;
    void StopTimer(TimerId id) override;
    void Run() override;
    void Quit() override;
    // Sources get a turn that does not wait before each queued event and
    // after the last.
    bool AddLoopSource(forms::LoopSource& source) override;
    void RemoveLoopSource(forms::LoopSource& source) override;

    // The screen.
    void SetScreenDpi(int dpi) { screen_.dpi = dpi; }
    void SetScreenSize(int width, int height) { screen_.size = SIZE{width, height}; }

    // The windows.
    const std::vector<OffscreenWindow*>& Windows() const { return windows_; }
    // The window behind a forms::BackendWindow this backend made; null otherwise.
    OffscreenWindow* Find(const forms::BackendWindow* window) const;
    // The pixel at client (x, y) of window as it shows: from the deepest
    // shown child there, else the window's own; CLR_INVALID outside.
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) const;
    // Window client coordinates on the screen.
    POINT ClientOrigin(const OffscreenWindow& window) const;

    // Scripted input, in client coordinates of window.
    void Press(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button = forms::PointerButton::Left,
               forms::Modifiers modifiers = {});
    void Release(const forms::BackendWindow& window, int x, int y,
                 forms::PointerButton button = forms::PointerButton::Left,
                 forms::Modifiers modifiers = {});
    void Click(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button = forms::PointerButton::Left,
               forms::Modifiers modifiers = {});
    void Move(const forms::BackendWindow& window, int x, int y, forms::Modifiers modifiers = {});
    // A key press and its release, to the window's top-level window.
    void Key(const forms::BackendWindow& window, forms::Key key, forms::Modifiers modifiers = {});
    // The press or the release alone, for a key held across other events.
    void KeyDown(const forms::BackendWindow& window, forms::Key key,
                 forms::Modifiers modifiers = {});
    void KeyUp(const forms::BackendWindow& window, forms::Key key, forms::Modifiers modifiers = {});
    void Close(const forms::BackendWindow& window);
    // The window system makes the window's top-level window active, or not.
    void Activate(const forms::BackendWindow& window, bool active);
    // The user drags the frame: new outer size, same place.
    void Resize(const forms::BackendWindow& window, int width, int height);
    void Expose(const forms::BackendWindow& window, const RECT& area);
    void Wait(std::uint64_t ms);

    // Moves the clock on by ms, firing the timers that fall due on the way.
    void Advance(std::uint64_t ms);

    std::size_t PendingEvents() const { return queue_.size(); }
    std::size_t ActiveTimers() const { return timers_.Size(); }
    // Whether Quit was ever called.
    bool QuitCalled() const { return quitCalled_; }

private:
    friend class OffscreenWindow;
    using Id = OffscreenWindow::Id;

    struct PointerItem {
        Id window;
        int x, y;
        forms::PointerButton button;
        forms::Modifiers modifiers;
        bool press;
    };
    struct MoveItem {
        Id window;
        int x, y;
        forms::Modifiers modifiers;
    };
    struct KeyItem {
        Id window;
        forms::Key key;
        forms::Modifiers modifiers;
        bool press = true;
        bool release = true;
    };
    struct CloseItem {
        Id window;
    };
    struct ActivateItem {
        Id window;
        bool active;
    };
    struct ResizeItem {
        Id window;
        int width, height;
    };
    struct ExposeItem {
        Id window;
        RECT area;
    };
    struct WaitItem {
        std::uint64_t ms;
    };
    struct ExposeNotice {
        Id window;
    };
    struct ResizeNotice {
        Id window;
    };
    using Item = std::variant<PointerItem, MoveItem, KeyItem, CloseItem, ActivateItem, ResizeItem,
                              ExposeItem, WaitItem, ExposeNotice, ResizeNotice>;

    // Called by windows.
    OffscreenWindow* FindWindow(Id id) const;
    void Unregister(OffscreenWindow& window);
    void QueueExposeTree(const OffscreenWindow& window);
    void QueueResizeNotice(const OffscreenWindow& window);

    Id IdOf(const forms::BackendWindow& window) const;
    void Deliver(const Item& item);
    // Where pointer input at (x, y) of a window goes: the window that holds
    // the grab, else the deepest one under the point; x and y become its own.
    OffscreenWindow* PointerTarget(Id window, int& x, int& y);
    void DeliverPointer(const PointerItem& item);
    void DeliverMove(const MoveItem& item);
    void DeliverKey(const KeyItem& item);
    void DeliverResize(const ResizeItem& item);

    // The deepest shown window under client point (x, y) of window, and the
    // point in its coordinates.
    OffscreenWindow& WindowAt(OffscreenWindow& window, int& x, int& y) const;
    OffscreenWindow& TopLevelOf(OffscreenWindow& window) const;
    std::vector<OffscreenWindow*> ChildrenOf(const OffscreenWindow& window) const;
    void PointerOver(OffscreenWindow& window);
    forms::Modifiers WithHeldButtons(forms::Modifiers modifiers) const;
    void SetHeld(forms::PointerButton button, bool held);
    bool AnyButtonHeld() const;

    ScreenSettings screen_;
    std::vector<OffscreenWindow*> windows_;
    Id nextWindowId_ = 1;
    std::deque<Item> queue_;
    forms::LoopSources sources_;
    forms::TimerQueue timers_;
    std::uint64_t now_ = 0;
    bool quit_ = false;       // ends the Run in progress
    bool quitCalled_ = false; // ever
    POINT pointer_{0, 0};
    Id pointerWindow_ = 0; // the window the pointer is in
    Id grabWindow_ = 0;    // the window a held button was pressed in
    forms::Modifiers held_;
};

} // namespace offscreen
