#pragma once
// Building a window from its class's design.

#include "shell/window_class.h"

#include <memory>

class TComponent;
class TCustomForm;

namespace shell {

// Checks the whole design against its class first, so a mismatch throws
// DesignError before any window is made; then makes the window owned by
// owner, applies the properties in design order, binds the events, builds
// the children in design order, adjusts to the screen and fires OnCreate.
std::unique_ptr<TCustomForm> BuildWindow(const WindowClass& windowClass, TComponent* owner);

} // namespace shell
