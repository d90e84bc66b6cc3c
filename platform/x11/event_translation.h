#pragma once
// Pure translations from X protocol values to the seam's event types, kept
// apart from the connection so they can be tested without a server.

#include "forms/backend.h"

#include <cstdint>

namespace x11 {

// X button numbers: 1 left, 2 middle, 3 right; everything else (the wheel
// presses 4 to 7, extra buttons) is Other.
forms::PointerButton ButtonFromDetail(std::uint8_t detail);

// The modifier and button state mask of an X input event. X reports the
// state just before the event, so a press does not yet list its own button
// and a release still does.
forms::Modifiers ModifiersFromState(std::uint16_t state);

// An exposed area of an Expose event as a client rectangle.
RECT ExposedRect(int x, int y, int width, int height);

} // namespace x11
