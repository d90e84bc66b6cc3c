/*
 * Maps keysyms to the seam's keys, to the text they type and back. KeyEventFor joins KeyFromKeysym
 * and KeysymText into one event, and KeysymText picks the code point that Utf8Of encodes. Nothing
 * here keeps state.
 */
#include "forms/key_translation.h"

namespace forms {
namespace {

constexpr std::uint32_t kKeysymSpace = 0x0020;
constexpr std::uint32_t kKeysymTab = 0xff09;
constexpr std::uint32_t kKeysymIsoLeftTab = 0xfe20;
constexpr std::uint32_t kKeysymReturn = 0xff0d;
constexpr std::uint32_t kKeysymKeypadEnter = 0xff8d;
constexpr std::uint32_t kKeysymEscape = 0xff1b;
constexpr std::uint32_t kKeysymUnicodeBase = 0x01000000;

// Encodes by size into one to four bytes: 0x20ac takes the three-byte branch and gives e2 82 ac.
// It checks no range itself; KeysymText keeps surrogates and codes above 0x10ffff away from it.
std::string Utf8Of(std::uint32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
    return text;
}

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

KeyEvent KeyEventFor(std::uint32_t keysym, const Modifiers& held, std::uint32_t keycode,
                     std::uint64_t timeMs) {
    const TranslatedKey translated = KeyFromKeysym(keysym);
    KeyEvent event{.key = translated.key,
                   .modifiers = held,
                   .keysym = keysym,
                   .keycode = keycode,
                   .text = KeysymText(keysym),
                   .timeMs = timeMs};
    // Or-ed, so the keysym can add shift but never clear one that is held; the caller's modifiers
    // stay unchanged, since the event has its own copy.
    event.modifiers.shift = held.shift || translated.forcesShift;
    return event;
}

std::string KeysymText(std::uint32_t keysym) {
    // 0 stands for a keysym that types nothing; it fails the printing test below and gives the
    // empty string.
    std::uint32_t code = 0;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        code = keysym; // Latin-1 keysyms are their code points
    } else if (keysym >= kKeysymUnicodeBase && keysym <= kKeysymUnicodeBase + 0x10ffff) {
        code = keysym - kKeysymUnicodeBase;
    }
    // Needed for the Unicode range, which can carry any code: 0x0100000a gives 0x0a, a control
    // character, and types nothing, while 0x010020ac gives 0x20ac and prints.
    const bool prints = code >= 0x20 && code != 0x7f && !(code >= 0x80 && code < 0xa0) &&
                        !(code >= 0xd800 && code <= 0xdfff);
    return prints ? Utf8Of(code) : std::string();
}

// Not a full inverse of KeyFromKeysym: keypad Enter comes back as Return, and ISO_Left_Tab as
// plain Tab without its shift.
std::uint32_t KeysymOfKey(Key key) {
    switch (key) {
    case Key::Tab:
        return kKeysymTab;
    case Key::Space:
        return kKeysymSpace;
    case Key::Return:
        return kKeysymReturn;
    case Key::Escape:
        return kKeysymEscape;
    case Key::Other:
        break;
    }
    return 0;
}

} // namespace forms
