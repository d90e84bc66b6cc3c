#include "forms/key_translation.h"

namespace forms {
namespace {

constexpr std::uint32_t kKeysymSpace = 0x0020;
constexpr std::uint32_t kKeysymTab = 0xff09;
constexpr std::uint32_t kKeysymIsoLeftTab = 0xfe20;
constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr std::uint32_t kKeysymEscape = 0xff1b;

} // namespace

TranslatedKey KeyFromKeysym(std::uint32_t keysym) {
    switch (keysym) {
    case kKeysymTab:
        return {Key::Tab, false};
    case kKeysymIsoLeftTab:
        return {Key::Tab, true};
    case kKeysymSpace:
        return {Key::Space, false};
    case kKeysymReturn:
    case kKeysymKeypadEnter:
        return {Key::Return, false};
    case kKeysymEscape:
        return {Key::Escape, false};
    default:
        return {Key::Other, false};
    }
}

KeyEvent KeyEventFor(std::uint32_t keysym, const Modifiers& held) {
    const TranslatedKey translated = KeyFromKeysym(keysym);
    KeyEvent event{.key = translated.key, .modifiers = held};
    event.modifiers.shift = held.shift || translated.forcesShift;
    return event;
}

} // namespace forms
