/*
 * Turns raw X button numbers, state masks and exposed areas into the event types the listeners
 * take, without keeping any state.
 */
#include "x11/event_translation.h"

#include <xcb/xproto.h>

namespace x11 {

forms::PointerButton ButtonFromDetail(std::uint8_t detail) {
    switch (detail) {
    case 1:
        return forms::PointerButton::Left;
    case 2:
        return forms::PointerButton::Middle;
    case 3:
        return forms::PointerButton::Right;
    default:
        return forms::PointerButton::Other;
    }
}

// For example, state 0x0105 has the bits for Shift (1), Control (4) and button 1 (0x100).
forms::Modifiers ModifiersFromState(std::uint16_t state) {
    forms::Modifiers m;
    m.shift = (state & XCB_MOD_MASK_SHIFT) != 0;
    m.ctrl = (state & XCB_MOD_MASK_CONTROL) != 0;
    m.alt = (state & XCB_MOD_MASK_1) != 0;
    m.leftButton = (state & XCB_BUTTON_MASK_1) != 0;
    m.middleButton = (state & XCB_BUTTON_MASK_2) != 0;
    m.rightButton = (state & XCB_BUTTON_MASK_3) != 0;
    return m;
}

// Right and bottom lie just outside the area: x 10 and width 5 give right 15.
RECT ExposedRect(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}

} // namespace x11
