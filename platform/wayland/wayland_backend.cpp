#include "wayland/wayland_backend.h"

#include "forms/window_system_backend.h"
#include "wayland/seat.h"
#include "wayland/session.h"
#include "wayland/wayland_window.h"

#include <cerrno>
#include <poll.h>
#include <utility>

namespace wayland {
namespace {

constexpr int kDpiPerScale = 96;

class WaylandBackend final : public forms::WindowSystemBackend {
public:
    // No round trip of its own: the seat's devices and keymap arrive while
    // Run waits for the first configure.
    WaylandBackend() : session_(std::make_shared<Session>()), seat_(*session_, Timers()) {}

    std::unique_ptr<forms::BackendWindow> CreateWindow(const forms::WindowParams& params,
                                                       forms::WindowListener& listener) override {
        return std::make_unique<WaylandWindow>(session_, params, listener);
    }

    // The output's scale stands for the screen's resolution, as Xft.dpi does
    // on X11: designs scale with it.
    int ScreenDpi() const override { return kDpiPerScale * session_->scale; }

    // A client learns neither the screen's size nor where its window is; the
    // compositor keeps popups on the screen instead. The bounds are the
    // coordinates of the top-level window under the pointer, wide enough
    // that nothing placed in them is ever moved.
    RECT ScreenBounds() const override { return RECT{-kFarAway, -kFarAway, kFarAway, kFarAway}; }

    POINT PointerOnScreen() const override { return seat_.PointerInToplevel(); }

    void Run() override {
        // While it runs, windows leave drawing to their frame callbacks.
        struct Running {
            bool& running;
            bool before;
            ~Running() { running = before; }
        } running{session_->running, std::exchange(session_->running, true)};
        WindowSystemBackend::Run();
    }

private:
    static constexpr LONG kFarAway = 1 << 20;

    wl_display* Display() const { return session_->display.Get(); }

    // A due timer, the owed exposes, then whatever the compositor sent; the
    // windows are presented after each, so drawing shows with the next
    // compositor frame (at once when none is pending).
    void RunOnce() override {
        session_->display.ThrowIfBroken();
        if (auto callback = TakeDueTimer()) {
            session_->drawingMayHaveChanged = true;
            (*callback)();
            PresentAll();
        }
        if (QuitRequested()) {
            return;
        }
        const bool exposed = TellExposes();
        session_->RethrowCallbackError();
        const bool dispatched = DispatchEvents(exposed);
        // What a callback met goes to Run's caller once libwayland returned.
        session_->RethrowCallbackError();
        if (exposed || dispatched) {
            PresentAll();
        }
        // What the socket does not take now goes with the next turn, which
        // waits for the socket to take it.
        session_->display.Flush();
    }

    bool TellExposes() {
        bool told = false;
        while (!session_->pendingResizes.empty() && !QuitRequested()) {
            wl_surface* surface = session_->pendingResizes.front();
            session_->pendingResizes.pop_front();
            if (WaylandWindow* window = session_->Find(surface)) {
                session_->drawingMayHaveChanged = true;
                window->TellResized();
                told = true;
            }
        }
        while (!session_->pendingExposes.empty() && !QuitRequested()) {
            wl_surface* surface = session_->pendingExposes.front();
            session_->pendingExposes.pop_front();
            if (WaylandWindow* window = session_->Find(surface)) {
                const SIZE size = window->ClientSize();
                session_->drawingMayHaveChanged = true;
                window->Listener().Exposed(RECT{0, 0, size.cx, size.cy});
                told = true;
            }
        }
        return told;
    }

    // Reads and dispatches events, waiting for them up to the next timer
    // unless there is work already; true when any were dispatched.
    bool DispatchEvents(bool dontWait) {
        wl_display* display = Display();
        int dispatched = 0;
        while (wl_display_prepare_read(display) != 0) {
            const int count = wl_display_dispatch_pending(display);
            if (count < 0) {
                session_->display.ThrowLost();
            }
            dispatched += count;
        }
        bool unsent = false;
        try {
            unsent = !session_->display.Flush();
        } catch (...) {
            wl_display_cancel_read(display);
            throw;
        }
        const bool wait = !dontWait && dispatched == 0 && session_->pendingExposes.empty() &&
                          session_->pendingResizes.empty();
        // A full socket wakes the wait when it takes more, so that requests
        // left in it are not held back until the next event or timer.
        const short events = unsent ? POLLIN | POLLOUT : POLLIN;
        pollfd fd{wl_display_get_fd(display), events, 0};
        const int ready = poll(&fd, 1, wait ? TimeToNextTimerMs() : 0);
        if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(display) < 0) {
                session_->display.ThrowLost();
            }
        } else {
            wl_display_cancel_read(display);
        }
        const int count = wl_display_dispatch_pending(display);
        if (count < 0) {
            session_->display.ThrowLost();
        }
        return dispatched + count > 0;
    }

    // Drawing done in a handler reaches the compositor before the next wait,
    // or waits for the frame callback of the window's tree.
    void PresentAll() {
        if (!session_->drawingMayHaveChanged) {
            return;
        }
        session_->drawingMayHaveChanged = false;
        for (WaylandWindow* window : session_->order) {
            window->Present();
        }
    }

    std::shared_ptr<Session> session_;
    Seat seat_;
};

} // namespace

std::unique_ptr<forms::Backend> MakeWaylandBackend() {
    return std::make_unique<WaylandBackend>();
}

} // namespace wayland

extern "C" forms::BackendFactory SwivletWaylandBackendFactory() {
    return &wayland::MakeWaylandBackend;
}
