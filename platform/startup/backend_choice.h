#pragma once
// Which window system the programs run on, from the environment: a
// reachable Wayland compositor first, else the X server; SWIVLET_BACKEND=
// wayland or x11 forces one.

#include "forms/wayland_socket.h"

#include <optional>
#include <string>
#include <string_view>

namespace startup {

enum class BackendKind { Wayland, X11 };

struct BackendChoice {
    BackendKind kind = BackendKind::X11;
    bool forced = false; // by SWIVLET_BACKEND: no falling back
};

// forcedValue is SWIVLET_BACKEND (null when unset). Throws
// forms::BackendError for a value that names no backend.
BackendChoice ChooseBackend(const char* forcedValue, bool waylandReachable);

// The compositor's socket as libwayland-client finds it (see
// forms/wayland_socket.h).
using forms::WaylandSocketPath;

// Whether something accepts connections there within
// forms::kWaylandAnswerPatience (or WAYLAND_SOCKET hands one over); asks
// without loading any Wayland library.
bool WaylandReachable();

} // namespace startup
