#include "x11/x11_backend.h"

#include "forms/window_system_backend.h"
#include "x11/event_dispatch.h"
#include "x11/session.h"
#include "x11/x11_window.h"

#include <chrono>
#include <utility>
#include <xcb/xcb.h>

namespace x11 {
namespace {

class X11Backend final : public forms::WindowSystemBackend {
public:
    X11Backend() : session_(std::make_shared<Session>()), dispatcher_(*session_) {}

    std::unique_ptr<forms::BackendWindow> CreateWindow(const forms::WindowParams& params,
                                                       forms::WindowListener& listener) override {
        return std::make_unique<X11Window>(session_, params, listener);
    }

    int ScreenDpi() const override { return session_->resolution.Dpi(); }

    RECT ScreenBounds() const override {
        const xcb_screen_t& screen = session_->connection.Screen();
        return RECT{0, 0, screen.width_in_pixels, screen.height_in_pixels};
    }

    POINT PointerOnScreen() const override {
        xcb_connection_t* c = session_->connection.Get();
        XcbPtr<xcb_query_pointer_reply_t> reply(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, session_->connection.Root()), nullptr));
        if (!reply) {
            session_->connection.ThrowIfBroken();
            return POINT{0, 0};
        }
        return POINT{reply->root_x, reply->root_y};
    }

    bool AddLoopSource(forms::LoopSource& source) override {
        sources_.Add(source);
        return true;
    }
    void RemoveLoopSource(forms::LoopSource& source) override { sources_.Remove(source); }

private:
    // One due timer and one event per turn, so that neither starves the other.
    // Drawing is flushed once the queue is drained, not after every event:
    // a burst of input costs one flush. A due timer first flushes what the
    // events before it drew: its work may take a while (the fonts made right
    // after the first frame), and that frame must not wait for it.
    void RunOnce() override {
        Connection& connection = session_->connection;
        connection.ThrowIfBroken();
        bool worked = false;
        LoopFlushes loopFlushes(*session_);
        if (auto callback = TakeDueTimer()) {
            FlushDrawing();
            (*callback)();
            connection.ReadSocketAgain(); // input may have come while it ran
            worked = true;
        }
        if (QuitRequested()) {
            FlushDrawing();
            return;
        }
        if (EventPtr event = connection.PollEvent()) {
            dispatcher_.Dispatch(*event);
            worked = true;
        }
        if (!worked) {
            loopFlushes.End();
            FlushDrawing();
            connection.ThrowIfBroken();
            WaitForInput(TimeToNextTimer());
        } else if (!sources_.Empty()) {
            sources_.Turn(-1, std::chrono::milliseconds{0}); // they are not starved by events
        }
    }

    // The X server's input, the other sources' or the time, whichever first.
    void WaitForInput(std::optional<std::chrono::milliseconds> timeout) {
        Connection& connection = session_->connection;
        if (sources_.Empty()) {
            connection.WaitForInput(timeout);
            return;
        }
        if (connection.FlushLeavesEventQueued()) {
            sources_.Turn(-1, std::chrono::milliseconds{0});
            return;
        }
        sources_.Turn(xcb_get_file_descriptor(connection.Get()), timeout);
        connection.ReadSocketAgain();
    }

    // While set, windows leave flushing the connection to the loop.
    class LoopFlushes {
    public:
        explicit LoopFlushes(Session& session) : session_(session) { session_.loopFlushes = true; }
        ~LoopFlushes() { End(); }
        LoopFlushes(const LoopFlushes&) = delete;
        LoopFlushes& operator=(const LoopFlushes&) = delete;
        void End() { session_.loopFlushes = false; }

    private:
        Session& session_;
    };

    // Drawing done in a handler shows before the next event is waited for.
    void FlushDrawing() {
        for (X11Window* window : session_->windows.All()) {
            window->FlushDrawing();
        }
        xcb_flush(session_->connection.Get());
    }

    std::shared_ptr<Session> session_;
    EventDispatcher dispatcher_;
    forms::LoopSources sources_;
};

} // namespace

std::unique_ptr<forms::Backend> MakeX11Backend() {
    return std::make_unique<X11Backend>();
}

} // namespace x11
