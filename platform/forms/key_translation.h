#pragma once
// The seam's keys by keysym, for every backend that reads keysyms: X servers
// give them through the keyboard mapping, xkbcommon through the compositor's
// keymap, and both use the same keysym values.

#include "forms/backend.h"

#include <cstdint>
#include <string>

namespace forms {

// The key a keysym stands for. ISO_Left_Tab (Shift+Tab on most keymaps) is
// Tab with shift, whatever the modifier state says.
struct TranslatedKey {
    Key key = Key::Other;
    bool forcesShift = false;
};
TranslatedKey KeyFromKeysym(std::uint32_t keysym);

// The key event for a keysym pressed or released with the modifiers held:
// its key, and the modifiers with shift added where the keysym forces it;
// the keysym, keycode, time and the text the keysym types besides.
KeyEvent KeyEventFor(std::uint32_t keysym, const Modifiers& held, std::uint32_t keycode = 0,
                     std::uint64_t timeMs = 0);

// The UTF-8 text a keysym types: Latin-1 and Unicode keysyms that print;
// empty for every other (function keys, modifiers, control characters).
std::string KeysymText(std::uint32_t keysym);

// The keysym of a key, for backends that know only the key (Other: 0).
std::uint32_t KeysymOfKey(Key key);

} // namespace forms
