#pragma once
// The window-system backend for a Wayland compositor.

#include "forms/backend.h"

#include <memory>

namespace wayland {

// Connects to the compositor named by $WAYLAND_DISPLAY (wayland-0 when it is
// not set). Throws forms::BackendError, naming the display, when it cannot be
// reached or lacks what windows need. Usable as a forms::BackendFactory.
std::unique_ptr<forms::Backend> MakeWaylandBackend();

} // namespace wayland

// What platform start-up looks up after loading this library with dlopen.
extern "C" forms::BackendFactory SwivletWaylandBackendFactory();
