// Platform start-up: loading this library installs a backend factory that
// chooses the window system when the first window is made: Wayland where a
// compositor is reachable (its backend loaded only then), else the X server.
// SWIVLET_BACKEND=wayland or x11 forces one; a forced one that cannot start
// stops the program with one line naming it.
// After the first frame, the heap that start-up freed goes back to the system
// and the accessibility layer is loaded if a bus is there.

#include "forms/application.h"
#include "forms/backend.h"
#include "startup/accessibility_loader.h"
#include "startup/backend_choice.h"
#include "startup/wayland_loader.h"
#include "x11/x11_backend.h"

#include <cstdlib>
#include <malloc.h>

namespace {

std::unique_ptr<forms::Backend> MakeWayland() {
    return startup::LoadWaylandBackend()();
}

std::unique_ptr<forms::Backend> MakeChosenBackend() {
    const char* forced = std::getenv("SWIVLET_BACKEND");
    const bool forcedSet = forced && *forced;
    const startup::BackendChoice choice =
        startup::ChooseBackend(forced, !forcedSet && startup::WaylandReachable());
    if (choice.kind == startup::BackendKind::X11) {
        return x11::MakeX11Backend();
    }
    if (choice.forced) {
        return MakeWayland();
    }
    try {
        return MakeWayland();
    } catch (const forms::BackendError&) {
        return x11::MakeX11Backend(); // a compositor that answers but will not serve
    }
}

// Start-up's one-off work is over by now: fontconfig's configuration let go,
// the icon sizes sent. glibc keeps most of what the icons freed resident
// (some 150 KiB): it gives the heap's top back only past a threshold, which
// their large buffers raised, and the holes between live blocks only when
// asked, so it is asked once here.
void ReturnFreedHeap() {
    malloc_trim(0);
}

void AfterFirstFrame(TApplication& application) {
    ReturnFreedHeap();
    startup::LoadAccessibility(application);
}

[[gnu::constructor]] void InstallBackend() {
    forms::SetBackendFactory(&MakeChosenBackend);
    forms::SetAfterFirstFrameStep(&AfterFirstFrame);
}

} // namespace
