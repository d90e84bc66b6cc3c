/*
 * Turns the seam's buttons and keys into XTEST ones without ever failing: what has no counterpart
 * falls to a fixed default.
 */
#include "xtest_names.h"

namespace backend_contract {

x11test::MouseButton XButton(forms::PointerButton button) {
    switch (button) {
    case forms::PointerButton::Middle:
        return x11test::MouseButton::Middle;
    case forms::PointerButton::Right:
        return x11test::MouseButton::Right;
    case forms::PointerButton::Left:
    // Other shares Left's result, so the server sees the same button for both.
    case forms::PointerButton::Other:
        break;
    }
    return x11test::MouseButton::Left;
}

x11test::KeyName XKey(forms::Key key) {
    // Without a default label, compilers can warn of an unhandled new key, which would otherwise
    // be played as Escape.
    switch (key) {
    case forms::Key::Tab:
        return x11test::KeyName::Tab;
    case forms::Key::Space:
        return x11test::KeyName::Space;
    case forms::Key::Return:
        return x11test::KeyName::Return;
    case forms::Key::Escape:
    case forms::Key::Other:
        break;
    }
    return x11test::KeyName::Escape;
}

} // namespace backend_contract
