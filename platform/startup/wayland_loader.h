#pragma once
// Loads the Wayland backend library, which lies beside this one, only when
// the programs run on Wayland: on X11 no Wayland library is ever mapped.

#include "forms/backend.h"

namespace startup {

// The backend's factory. Throws forms::BackendError when the library is not
// there (a build without Wayland) or cannot be loaded.
forms::BackendFactory LoadWaylandBackend();

} // namespace startup
