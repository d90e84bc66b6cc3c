/*
 * Settles the window system from a forced value and a reachability answer, and gets that answer by
 * probing the compositor's socket. The choice reads no environment itself, so its caller supplies
 * both inputs.
 */
#include "startup/backend_choice.h"

#include "forms/backend.h"

#include <cstdlib>

namespace startup {

BackendChoice ChooseBackend(const char* forcedValue, bool waylandReachable) {
    // An empty value counts as unset. Only this branch looks at waylandReachable, so a caller with
    // a forced value may pass false and skip the probe.
    if (!forcedValue || !*forcedValue) {
        return BackendChoice{waylandReachable ? BackendKind::Wayland : BackendKind::X11, false};
    }
    const std::string_view forced(forcedValue);
    if (forced == "wayland") {
        return BackendChoice{BackendKind::Wayland, true};
    }
    if (forced == "x11") {
        return BackendChoice{BackendKind::X11, true};
    }
    throw forms::BackendError("SWIVLET_BACKEND=\"" + std::string(forced) +
                              "\" names no window system (wayland or x11)");
}

bool WaylandReachable() {
    // A non-empty value answers without a connection attempt.
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        return true;
    }
    const std::optional<std::string> path =
        WaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    if (!path) {
        return false;
    }
    // The compositor sees a client come and go at once; that is all.
    return static_cast<bool>(forms::ConnectUnixSocket(*path, forms::kWaylandAnswerPatience));
}

} // namespace startup
