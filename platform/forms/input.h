#pragma once
// Backend input in the class library's terms.

#include "forms/backend.h"
#include "forms/events.h"

#include <optional>

namespace forms {

// mbLeft, mbRight or mbMiddle; nothing for other buttons (the wheel).
std::optional<TMouseButton> MouseButtonOf(PointerButton button);

// The modifier keys and the buttons held.
TShiftState ShiftStateOf(const Modifiers& modifiers);

// The shift state of a press: the modifiers and held buttons, the pressed
// button itself, and ssDouble for the second press of a double click.
TShiftState PressShiftState(const Modifiers& modifiers, TMouseButton pressed, bool doubleClick);

} // namespace forms
