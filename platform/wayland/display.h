#pragma once
// The connection to a Wayland compositor and the globals the backend binds:
// compositor, subcompositor, shm, xdg_wm_base, the decoration and cursor
// shape managers where the compositor offers them, the seat and the outputs.

#include "wayland/proxy.h"

#include <cursor-shape-v1-client-protocol.h>
#include <string>
#include <vector>
#include <wayland-client.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

namespace wayland {

class Display {
public:
    // Connects to $WAYLAND_DISPLAY (or wayland-0) and binds the globals.
    // Throws forms::BackendError naming the display when it cannot, or when
    // the compositor lacks what every window needs.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* Get() const { return display_.get(); }
    const std::string& Name() const { return name_; }
    wl_compositor* Compositor() const { return compositor_.get(); }
    wl_subcompositor* Subcompositor() const { return subcompositor_.get(); }
    wl_shm* Shm() const { return shm_.get(); }
    xdg_wm_base* WmBase() const { return wmBase_.get(); }
    // Null where the compositor leaves decorations to the client.
    zxdg_decoration_manager_v1* DecorationManager() const { return decorations_.get(); }
    // Null where the compositor does not draw cursors by name.
    wp_cursor_shape_manager_v1* CursorShapeManager() const { return cursorShapes_.get(); }
    // Binds the first seat, or gives null when there is none; the caller adds
    // its listener before the next dispatch, which brings the capabilities.
    wl_seat* BindSeat() const;
    // The outputs' largest integer scale: windows draw at it, so that the
    // compositor never has to stretch them.
    int Scale() const;

    // Sends what is queued as far as the socket takes it: false when some is
    // left because the compositor is slow to read (wait for POLLOUT, then
    // again). Throws forms::BackendError when the connection has broken.
    bool Flush() const;
    // Sends everything queued, waiting for the socket where it is full.
    void FlushAll() const;
    // Throws forms::BackendError when the connection has broken.
    void ThrowIfBroken() const;
    [[noreturn]] void ThrowLost() const;

private:
    struct Output {
        Owned<wl_output> proxy;
        int scale = 1;
    };

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
    void Bind(wl_registry* registry, std::uint32_t name, std::string_view interface,
              std::uint32_t version);
    void AddOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version);

    std::string name_;
    Owned<wl_display> display_;
    Owned<wl_registry> registry_;
    Owned<wl_compositor> compositor_;
    Owned<wl_subcompositor> subcompositor_;
    Owned<wl_shm> shm_;
    Owned<xdg_wm_base> wmBase_;
    Owned<zxdg_decoration_manager_v1> decorations_;
    Owned<wp_cursor_shape_manager_v1> cursorShapes_;
    std::uint32_t seatName_ = 0;
    std::uint32_t seatVersion_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
};

} // namespace wayland
