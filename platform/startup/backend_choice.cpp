#include "startup/backend_choice.h"

#include "forms/backend.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace startup {

BackendChoice ChooseBackend(const char* forcedValue, bool waylandReachable) {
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

std::optional<std::string> WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir) {
    const std::string display = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
    if (display.front() == '/') {
        return display;
    }
    if (!runtimeDir || !*runtimeDir) {
        return std::nullopt;
    }
    return std::string(runtimeDir) + "/" + display;
}

bool WaylandReachable() {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        return true;
    }
    const std::optional<std::string> path =
        WaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    sockaddr_un address{};
    if (!path || path->size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path->c_str(), path->size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // The compositor sees a client come and go at once; that is all.
    const bool reachable =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return reachable;
}

} // namespace startup
