// The user's hands: pointer, buttons and keys through XTEST.
#include "x_display.h"

#include <cstdlib>
#include <stdexcept>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace x11test {
namespace {

// Keysyms name symbols, not physical keys; KeycodeOf turns them into the codes of the connected
// keyboard map.
constexpr std::uint32_t kKeysymShiftL = 0xffe1;
constexpr std::uint32_t kKeysymControlL = 0xffe3;

std::uint32_t KeysymOf(KeyName key) {
    switch (key) {
    case KeyName::Tab:
        return 0xff09;
    case KeyName::Space:
        return 0x0020;
    case KeyName::Return:
        return 0xff0d;
    case KeyName::Escape:
        return 0xff1b;
    case KeyName::A:
        return 0x0061;
    case KeyName::Right:
        return 0xff53;
    case KeyName::Down:
        return 0xff54;
    }
    // Reached only by a value outside the enumeration. A new KeyName needs its own case above.
    throw std::invalid_argument("unknown key");
}

} // namespace

// The detail is a keycode for keys, a button number for buttons, and 0 for motion to an absolute
// position. x and y count only for motion. Sync makes the server handle each event before the next
// is sent, and throws if the connection is lost.
void XDisplay::FakeInput(std::uint8_t type, std::uint8_t detail, int x, int y) {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(Connection(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        throw std::runtime_error("X display \"" + name_ + "\" has no XTEST extension");
    }
    // The current time stands for no delay, so the event takes effect at once.
    xcb_test_fake_input(Connection(), type, detail, XCB_CURRENT_TIME, Root(),
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    Sync();
}

std::uint8_t XDisplay::KeycodeOf(std::uint32_t keysym) const {
    // The library returns a malloc'd list ended by XCB_NO_SYMBOL. A symbol can sit on several
    // keys; the first is used.
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(keySymbols_.get(), keysym), &std::free);
    if (!codes || *codes == XCB_NO_SYMBOL) {
        throw std::runtime_error("the keyboard map of \"" + name_ + "\" has no keysym " +
                                 std::to_string(keysym));
    }
    return *codes;
}

// The server keeps a key down until its release arrives, so each call with down true needs a
// matching one with false and the same keys.
void XDisplay::HoldKeys(Held held, bool down) {
    const std::uint8_t type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    if (held.shift) {
        FakeInput(type, KeycodeOf(kKeysymShiftL));
    }
    if (held.ctrl) {
        FakeInput(type, KeycodeOf(kKeysymControlL));
    }
}

void XDisplay::MovePointer(int screenX, int screenY) {
    FakeInput(XCB_MOTION_NOTIFY, 0, screenX, screenY);
}

void XDisplay::MovePointerTo(xcb_window_t window, int x, int y) {
    // Read afresh on each call, since the window may have moved. With its origin at 100,50 the
    // client point 10,5 becomes 110,55. Geometry throws if the window is gone.
    const WindowGeometry where = Geometry(window);
    MovePointer(where.x + x, where.y + y);
}

void XDisplay::PressButton(MouseButton button) {
    // The enumerators have the values of the X button numbers, so the cast is the whole mapping.
    FakeInput(XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button));
}

void XDisplay::ReleaseButton(MouseButton button) {
    FakeInput(XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button));
}

void XDisplay::Click(xcb_window_t window, int x, int y, MouseButton button, Held held) {
    MovePointerTo(window, x, y);
    // The keys must be down before the press and up after the release, so that both button events
    // carry the modifier state.
    HoldKeys(held, true);
    PressButton(button);
    ReleaseButton(button);
    HoldKeys(held, false);
}

void XDisplay::ClickRawButton(xcb_window_t window, int x, int y, std::uint8_t button) {
    MovePointerTo(window, x, y);
    FakeInput(XCB_BUTTON_PRESS, button);
    FakeInput(XCB_BUTTON_RELEASE, button);
}

void XDisplay::HoldKey(KeyName key, bool down) {
    FakeInput(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, KeycodeOf(KeysymOf(key)));
}

void XDisplay::PressKey(KeyName key, Held held) {
    // Looked up before any modifier goes down, so a key missing from the map throws without
    // leaving Shift or Ctrl held.
    const std::uint8_t code = KeycodeOf(KeysymOf(key));
    HoldKeys(held, true);
    FakeInput(XCB_KEY_PRESS, code);
    FakeInput(XCB_KEY_RELEASE, code);
    HoldKeys(held, false);
}

} // namespace x11test
