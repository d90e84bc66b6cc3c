#include "wayland/wayland_backend.h"

#include "forms/mul_div.h"
#include "forms/window_system_backend.h"
#include "wayland/seat.h"
#include "wayland/session.h"
#include "wayland/wayland_window.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <list>
#include <memory>
#include <poll.h>
#include <span>
#include <utility>
#include <vector>

namespace wayland {
namespace {

constexpr int kDpiAtScale1 = 96;

using Milliseconds = std::chrono::milliseconds;

// The compositor's socket as the first source of every wait: its Dispatch
// comes before any other source's, so the read prepared before the wait is
// read or cancelled before another library's code runs (code that may flush
// the connection, or call into the windows, which must not find a read of
// this thread still pending).
class SocketSource final : public forms::LoopSource {
public:
    explicit SocketSource(wl_display* display) : display_(display) {}

    // A read is prepared: the next turn watches the socket for events (and
    // room to write, when asked) and then ends the read.
    void Arm(short events) {
        events_ = events;
        pending_ = true;
        failed_ = false;
    }
    // Ends a read that no turn ended (a turn cut short by an exception).
    void Disarm() {
        if (pending_) {
            pending_ = false;
            wl_display_cancel_read(display_);
        }
    }
    bool Failed() const { return failed_; }

    std::optional<Milliseconds> Prepare(std::vector<pollfd>& fds) override {
        fds.push_back(pollfd{wl_display_get_fd(display_), events_, 0});
        return std::nullopt;
    }
    void Dispatch(std::span<const pollfd> fds) override {
        if (!pending_) {
            return;
        }
        pending_ = false;
        const bool readable =
            !fds.empty() && (fds.front().revents & (POLLIN | POLLERR | POLLHUP)) != 0;
        if (readable) {
            failed_ = wl_display_read_events(display_) < 0;
        } else {
            wl_display_cancel_read(display_);
        }
    }

private:
    wl_display* display_;
    short events_ = POLLIN;
    bool pending_ = false;
    bool failed_ = false;
};

// Another library's source (the accessibility bus), watched for whether it
// may have done work: one of its descriptors was ready or its time came. Its
// handlers may have drawn, which the windows then present.
class ForeignSource final : public forms::LoopSource {
public:
    ForeignSource(forms::LoopSource& inner, bool& mayHaveWorked)
        : inner_(inner), mayHaveWorked_(mayHaveWorked) {}
    forms::LoopSource& Inner() const { return inner_; }

    std::optional<Milliseconds> Prepare(std::vector<pollfd>& fds) override {
        const auto timeout = inner_.Prepare(fds);
        due_.reset();
        if (timeout) {
            due_ = forms::SteadyClockMs() +
                   static_cast<std::uint64_t>(std::max<Milliseconds::rep>(timeout->count(), 0));
        }
        return timeout;
    }
    void Dispatch(std::span<const pollfd> fds) override {
        inner_.Dispatch(fds);
        const bool ready =
            std::ranges::any_of(fds, [](const pollfd& fd) { return fd.revents != 0; });
        if (ready || (due_ && forms::SteadyClockMs() >= *due_)) {
            mayHaveWorked_ = true;
        }
    }

private:
    forms::LoopSource& inner_;
    bool& mayHaveWorked_;
    std::optional<std::uint64_t> due_;
};

class WaylandBackend final : public forms::WindowSystemBackend {
public:
    // No round trip of its own: the seat's devices and keymap arrive while
    // Run waits for the first configure.
    WaylandBackend()
        : session_(std::make_shared<Session>()), seat_(*session_, Timers()), socket_(Display()) {
        sources_.Add(socket_);
        session_->display.OnOutputsChanged(
            [session = session_.get()] { FollowCompositorScale(*session); });
    }

    std::unique_ptr<forms::BackendWindow> CreateWindow(const forms::WindowParams& params,
                                                       forms::WindowListener& listener) override {
        return std::make_unique<WaylandWindow>(session_, params, listener);
    }

    // The scale stands for the screen's resolution, as Xft.dpi does on X11:
    // designs scale with it (at 1.5, as at 144 dpi).
    int ScreenDpi() const override {
        return forms::MulDiv(kDpiAtScale1, session_->scale120, kScaleDenominator);
    }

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

    bool AddLoopSource(forms::LoopSource& source) override {
        AddForeignSource(source);
        return true;
    }
    void RemoveLoopSource(forms::LoopSource& source) override { RemoveForeignSource(source); }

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
        const bool rescaled = TellScaleChanged();
        const bool exposed = TellExposes();
        session_->RethrowCallbackError();
        const bool dispatched = DispatchEvents(rescaled || exposed);
        // What a callback met goes to Run's caller once libwayland returned.
        session_->RethrowCallbackError();
        session_->display.RethrowCallbackError();
        if (rescaled || exposed || dispatched) {
            PresentAll();
        }
        // What the socket does not take now goes with the next turn, which
        // waits for the socket to take it.
        session_->display.Flush();
    }

    // Every window draws at the new scale, the top-level windows are laid
    // out anew for the new resolution, and a size the compositor asked for
    // holds through it (the program's layout starts from its own).
    bool TellScaleChanged() {
        if (!std::exchange(session_->scaleChanged, false)) {
            return false;
        }
        session_->drawingMayHaveChanged = true;
        struct LayingOut {
            bool& layingOut;
            ~LayingOut() { layingOut = false; }
        } layingOut{session_->layingOut = true};
        for (WaylandWindow* window : session_->order) {
            window->ApplyScale();
        }
        seat_.FollowScale();
        std::vector<wl_surface*> toplevels;
        for (WaylandWindow* window : session_->order) {
            if (window->IsTopLevel()) {
                toplevels.push_back(window->Surface());
            }
        }
        // A handler may close or make windows: each is looked up again.
        for (wl_surface* surface : toplevels) {
            if (WaylandWindow* window = session_->Find(surface)) {
                window->Listener().ScreenDpiChanged();
            }
        }
        for (wl_surface* surface : toplevels) {
            if (WaylandWindow* window = session_->Find(surface)) {
                window->KeepAskedSize();
            }
        }
        return true;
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
        // Releases read outside the loop wait on their own queue.
        dispatched += session_->display.DispatchBufferReleases();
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
        const bool foreignWorked =
            WaitWithSources(events, wait ? TimeToNextTimer() : std::optional(Milliseconds{0}));
        int count = wl_display_dispatch_pending(display);
        if (count < 0) {
            session_->display.ThrowLost();
        }
        count += session_->display.DispatchBufferReleases();
        return dispatched + count > 0 || foreignWorked;
    }

    // With a read prepared: one turn of the sources, the socket first, up to
    // timeout (nullopt: none). Ends the read; true when another library's
    // source may have done work (its drawing is then presented).
    bool WaitWithSources(short socketEvents, std::optional<Milliseconds> timeout) {
        socket_.Arm(socketEvents);
        foreignWorked_ = false;
        struct EndRead {
            SocketSource& socket;
            ~EndRead() { socket.Disarm(); }
        } endRead{socket_};
        sources_.Turn(-1, timeout);
        retired_.clear();
        if (socket_.Failed()) {
            session_->display.ThrowLost();
        }
        if (foreignWorked_) {
            session_->drawingMayHaveChanged = true;
        }
        return foreignWorked_;
    }

    void AddForeignSource(forms::LoopSource& source) {
        if (FindForeign(source) != foreign_.end()) {
            return;
        }
        foreign_.emplace_back(source, foreignWorked_);
        sources_.Add(foreign_.back());
    }

    // A source removed from inside a turn is kept until the turn ends, so
    // that no later one takes its place (and its address) in that turn.
    void RemoveForeignSource(forms::LoopSource& source) {
        const auto found = FindForeign(source);
        if (found == foreign_.end()) {
            return;
        }
        sources_.Remove(*found);
        retired_.splice(retired_.end(), foreign_, found);
    }

    std::list<ForeignSource>::iterator FindForeign(const forms::LoopSource& source) {
        return std::ranges::find_if(foreign_,
                                    [&](const ForeignSource& f) { return &f.Inner() == &source; });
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
    SocketSource socket_;
    std::list<ForeignSource> foreign_;
    std::list<ForeignSource> retired_;
    forms::LoopSources sources_;
    bool foreignWorked_ = false;
};

} // namespace

std::unique_ptr<forms::Backend> MakeWaylandBackend() {
    return std::make_unique<WaylandBackend>();
}

} // namespace wayland

extern "C" forms::BackendFactory SwivletWaylandBackendFactory() {
    return &wayland::MakeWaylandBackend;
}
