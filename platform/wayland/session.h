#pragma once
// What the backend, its seat and its windows share. Windows hold it too, so
// the connection stays open until the backend and the last window are gone,
// whichever order the class library destroys them in.

#include "forms/backend.h"
#include "wayland/display.h"
#include "wayland/scale.h"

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
    // Every window is drawn at this scale, in 120ths, and design sizes
    // scale with it: the scale the compositor prefers for the top-level
    // windows (the largest where they differ), the outputs' largest before
    // it says. scale is the integer one at least as fine (buffer scale,
    // cursors).
    int scale120 = kScaleDenominator * display.Scale();
    int scale = CeilScale(scale120);
    // The scale changed since the windows last heard of it.
    bool scaleChanged = false;
    // The windows are being laid out for a new scale (or are still to be):
    // nothing is shown until they are done, so that no frame shows a layout
    // half made.
    bool layingOut = false;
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

    // Fractional scales reach the windows through viewports; integer ones
    // through the buffer scale.
    bool ThroughViewports() const { return display.Viewporter() != nullptr; }
    std::int64_t DevicePixels(std::int64_t logical) const {
        return ToDevicePixels(logical, scale120);
    }
    int LogicalPixels(int pixels) const {
        return ThroughViewports() ? ToLogicalPixels(pixels, scale120) : pixels / scale;
    }
    void AdoptScale(int newScale120) {
        if (newScale120 != scale120) {
            scale120 = newScale120;
            scale = CeilScale(scale120);
            scaleChanged = true;
        }
    }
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
