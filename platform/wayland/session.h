#pragma once
// What the backend, its seat and its windows share. Windows hold it too, so
// the connection stays open until the backend and the last window are gone,
// whichever order the class library destroys them in.

#include "forms/backend.h"
#include "wayland/display.h"

#include <deque>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>
#include <wayland-client.h>

namespace wayland {

class WaylandWindow;

// libdecor and its context, loaded when a window first needs it
// (toplevel_role.cpp).
struct DecorContext;
struct DecorContextRelease {
    void operator()(DecorContext* context) const;
};

struct Session {
    Display display;
    // Every window drawn at this scale; design sizes scale with it.
    int scale = display.Scale();
    std::unique_ptr<DecorContext, DecorContextRelease> decor;
    bool decorUnavailable = false; // tried once, and said why
    // Our surfaces; the seat hears of decoration surfaces too and ignores them.
    std::unordered_map<wl_surface*, WaylandWindow*> windows;
    std::vector<WaylandWindow*> order; // in the order they were made
    // The top-level window that popups attach to: where the pointer last was.
    WaylandWindow* pointerToplevel = nullptr;
    // Exposes owed to windows that were shown, and new sizes the program
    // gave its windows, told from inside Run (resizes first).
    std::deque<wl_surface*> pendingExposes;
    std::deque<wl_surface*> pendingResizes;
    // A handler or timer ran since the windows were last presented.
    bool drawingMayHaveChanged = false;
    // Run is on the stack: the compositor's frame callbacks will be read.
    bool running = false;

    // Runs what a libwayland or libdecor callback does: nothing may unwind
    // through their C frames, so the first exception is kept for the loop,
    // which rethrows it once the dispatch has returned.
    template <typename Body> void InCallback(Body&& body) noexcept {
        try {
            std::forward<Body>(body)();
        } catch (...) {
            if (!callbackError) {
                callbackError = std::current_exception();
            }
        }
    }
    void RethrowCallbackError() {
        if (callbackError) {
            std::rethrow_exception(std::exchange(callbackError, nullptr));
        }
    }
    std::exception_ptr callbackError;

    WaylandWindow* Find(wl_surface* surface) const {
        const auto found = windows.find(surface);
        return found == windows.end() ? nullptr : found->second;
    }
};

} // namespace wayland
