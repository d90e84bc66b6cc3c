/*
 * Translates backend buttons and modifiers into the class library's types, without keeping state.
 * PressShiftState starts from ShiftStateOf and adds what belongs to the press itself.
 */
#include "forms/input.h"

namespace forms {

std::optional<TMouseButton> MouseButtonOf(PointerButton button) {
    switch (button) {
    case PointerButton::Left:
        return mbLeft;
    case PointerButton::Right:
        return mbRight;
    case PointerButton::Middle:
        return mbMiddle;
    case PointerButton::Other:
        // Leaves the switch for the empty result, so callers have to test it before using a
        // button.
        break;
    }
    return std::nullopt;
}

TShiftState ShiftStateOf(const Modifiers& modifiers) {
    TShiftState shift;
    if (modifiers.shift) {
        shift << ssShift;
    }
    if (modifiers.alt) {
        shift << ssAlt;
    }
    if (modifiers.ctrl) {
        shift << ssCtrl;
    }
    if (modifiers.leftButton) {
        shift << ssLeft;
    }
    if (modifiers.rightButton) {
        shift << ssRight;
    }
    if (modifiers.middleButton) {
        shift << ssMiddle;
    }
    return shift;
}

TShiftState PressShiftState(const Modifiers& modifiers, TMouseButton pressed, bool doubleClick) {
    TShiftState shift = ShiftStateOf(modifiers);
    // Added whether or not the modifiers already report the button: a left press with only Shift
    // held gives ssShift and ssLeft, and a double click adds ssDouble.
    switch (pressed) {
    case mbLeft:
        shift << ssLeft;
        break;
    case mbRight:
        shift << ssRight;
        break;
    case mbMiddle:
        shift << ssMiddle;
        break;
    }
    if (doubleClick) {
        shift << ssDouble;
    }
    return shift;
}

} // namespace forms
