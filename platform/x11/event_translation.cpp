#include "x11/event_translation.h"

#include <xcb/xproto.h>

namespace x11 {
namespace {

constexpr std::uint32_t kKeysymSpace = 0x0020;
constexpr std::uint32_t kKeysymTab = 0xff09;
constexpr std::uint32_t kKeysymIsoLeftTab = 0xfe20;
constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr std::uint32_t kKeysymEscape = 0xff1b;

} // namespace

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

TranslatedKey KeyFromKeysym(std::uint32_t keysym) {
    switch (keysym) {
    case kKeysymTab:
        return {forms::Key::Tab, false};
    case kKeysymIsoLeftTab:
        return {forms::Key::Tab, true};
    case kKeysymSpace:
        return {forms::Key::Space, false};
    case kKeysymReturn:
    case kKeysymKeypadEnter:
        return {forms::Key::Return, false};
    case kKeysymEscape:
        return {forms::Key::Escape, false};
    default:
        return {forms::Key::Other, false};
    }
}

RECT ExposedRect(int x, int y, int width, int height) {
    return RECT{x, y, x + width, y + height};
}

std::uint64_t ServerClock::Widen(std::uint32_t timestamp) {
    // A step back of more than half the range is a wrap; a small one is an
    // event that was stamped a little earlier than the previous one.
    // A big step forward just after a wrap is such a late event from before it.
    constexpr std::uint32_t kHalfRange = 0x80000000u;
    if (last_ && timestamp > *last_ && timestamp - *last_ > kHalfRange && wraps_ > 0) {
        return ((wraps_ - 1) << 32) | timestamp;
    }
    if (last_ && (timestamp < *last_) && (*last_ - timestamp > kHalfRange)) {
        ++wraps_;
    }
    last_ = timestamp;
    return (wraps_ << 32) | timestamp;
}

} // namespace x11
