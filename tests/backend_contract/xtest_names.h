#pragma once
// The seam's buttons and keys as the XTEST input of the test support names
// them, for the drivers that play the user through an X server.

#include "forms/backend.h"
#include "x_display.h"

namespace backend_contract {

x11test::MouseButton XButton(forms::PointerButton button);
x11test::KeyName XKey(forms::Key key);

} // namespace backend_contract
