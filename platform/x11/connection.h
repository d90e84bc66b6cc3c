#pragma once
// The connection to the X server and what comes with it: the screen, the
// atoms this backend uses, the EWMH helper, the keyboard map and the events
// read ahead of the event loop. Every broken connection is reported as
// forms::BackendError naming the display.

#include "x11/drawing_visual.h"
#include "x11/xcb_ptr.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>
#include <xcb/sync.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_keysyms.h>

typedef struct _cairo_device cairo_device_t;
typedef struct _cairo_surface cairo_surface_t;

namespace x11 {

using EventPtr = XcbPtr<xcb_generic_event_t>;

class Connection {
public:
    // Connects to $DISPLAY. Throws forms::BackendError when DISPLAY is not
    // set, the display cannot be opened, or its screen offers no visual to
    // draw on.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* Get() const { return connection_.get(); }
    const xcb_screen_t& Screen() const { return *screen_; }
    int ScreenNumber() const { return screenNumber_; }
    xcb_window_t Root() const { return screen_->root; }
    // What windows are made with: the visual and depth, and a colormap of
    // that visual (the screen's own for the root visual).
    const DrawingVisual& Visual() const { return visual_; }
    xcb_colormap_t Colormap() const { return colormap_.id; }
    xcb_ewmh_connection_t* Ewmh() { return &ewmh_; }
    xcb_atom_t WmDeleteWindow() const { return wmDeleteWindow_; }
    // Whether the server has the SYNC extension, which resizes in step with
    // the window manager need (XSync counters).
    // Its answer, asked for at connection, is read at the first call.
    bool HasSync();
    xcb_key_symbols_t* KeySymbols() const { return keySymbols_.get(); }
    const std::string& DisplayName() const { return displayName_; }

    // Throws forms::BackendError once the connection has broken (the server
    // went away, or it closed the connection).
    void ThrowIfBroken() const;

    // The next event: first those read ahead by WaitForEvent, then what the
    // server sent. Null when there is none at the moment.
    EventPtr PollEvent();
    // Waits up to timeout for an event that matches; the others it reads on
    // the way are kept, in order, for PollEvent. Null on timeout.
    EventPtr WaitForEvent(const std::function<bool(const xcb_generic_event_t&)>& matches,
                          std::chrono::milliseconds timeout);
    // Whether an event that matches is among those the server sent before
    // now (a round trip); they stay, in order, for PollEvent.
    bool EventSentAlready(const std::function<bool(const xcb_generic_event_t&)>& matches);
    // Sends what is buffered and sleeps until the server has sent something
    // or the timeout has passed; with no timeout it waits for the server alone.
    void WaitForInput(std::optional<std::chrono::milliseconds> timeout);
    // Sends what is buffered; true when an event is then waiting for PollEvent
    // already, so that waiting for the socket would wait in vain.
    bool FlushLeavesEventQueued();
    // After a wait by other means (a loop of several sources) or other work
    // that took time: the next PollEvent reads the socket again.
    void ReadSocketAgain() { socketMayHaveData_ = true; }

    // Sends the requests that `send` makes, knowing that the server may refuse
    // them: errors they bring are not told (ErrorExpected).
    void SendExpectingErrors(const std::function<void()>& send);
    bool ErrorExpected(const xcb_generic_error_t& error) const;

    // Throws forms::BackendError when the server does not answer.
    xcb_atom_t InternAtom(const char* name);
    // Several atoms in one round trip, in the names' order; throws as InternAtom does.
    std::vector<xcb_atom_t> InternAtoms(std::span<const std::string> names);

    // Whether the window manager announces the hint in _NET_SUPPORTED.
    bool WindowManagerSupports(xcb_atom_t hint);
    // Whether a window manager runs: someone redirects the root's children.
    bool WindowManagerRuns();
    // Whether a window manager announces itself: the root's
    // _NET_SUPPORTING_WM_CHECK names a live window whose own property names
    // itself. Any client can set properties; this much only a manager does.
    bool WindowManagerAnnouncesItself();

    // The cairo device of the connection's surfaces; it is finished before
    // the connection closes, so that cairo never reuses it for a later
    // connection at the same address.
    void AdoptCairoDevice(cairo_surface_t* surface);

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    struct FreeKeySymbols {
        void operator()(xcb_key_symbols_t* k) const { xcb_key_symbols_free(k); }
    };
    struct FinishCairoDevice {
        void operator()(cairo_device_t* d) const;
    };
    struct OwnedColormap {
        xcb_connection_t* connection = nullptr; // null for the screen's own
        xcb_colormap_t id = XCB_NONE;
        ~OwnedColormap();
    };

    void ChooseVisual();
    // Sleeps until the socket has something to read or the timeout passed.
    void WaitForSocket(std::optional<std::chrono::milliseconds> timeout);
    void InitEwmh();
    void AskForDetectableAutoRepeat();
    void InitSync();
    // The reply to an atom asked for earlier; throws as InternAtom does.
    xcb_atom_t InternedAtom(xcb_intern_atom_cookie_t cookie, const char* name);

    std::string displayName_;
    std::unique_ptr<xcb_connection_t, Disconnect> connection_;
    int screenNumber_ = 0;
    xcb_screen_t* screen_ = nullptr;
    DrawingVisual visual_;
    OwnedColormap colormap_;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    bool syncReady_ = false;
    std::optional<xcb_sync_initialize_cookie_t> syncInitialize_; // until its answer is read
    xcb_atom_t wmDeleteWindow_ = XCB_ATOM_NONE;
    std::unique_ptr<xcb_key_symbols_t, FreeKeySymbols> keySymbols_;
    std::unique_ptr<cairo_device_t, FinishCairoDevice> cairoDevice_;
    std::deque<EventPtr> readAhead_;
    bool socketMayHaveData_ = true; // false from a read that found nothing to the next wait
    // Sequence numbers of requests sent through SendExpectingErrors, each
    // range open at both ends; the last few.
    std::deque<std::pair<std::uint32_t, std::uint32_t>> expectedErrors_;
};

} // namespace x11
