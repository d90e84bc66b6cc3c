#pragma once
// The window-system backend for an X server, over XCB and cairo.

#include "forms/backend.h"

#include <memory>

namespace x11 {

// Connects to the X server named by $DISPLAY. Throws forms::BackendError,
// naming the display, when DISPLAY is not set or the server cannot be
// reached. Usable as a forms::BackendFactory.
std::unique_ptr<forms::Backend> MakeX11Backend();

} // namespace x11
