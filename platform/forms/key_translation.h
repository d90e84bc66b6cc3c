#pragma once
// The seam's keys by keysym, for every backend that reads keysyms: X servers
// give them through the keyboard mapping, xkbcommon through the compositor's
// keymap, and both use the same keysym values.

#include "forms/backend.h"

#include <cstdint>

namespace forms {

// The key a keysym stands for. ISO_Left_Tab (Shift+Tab on most keymaps) is
// Tab with shift, whatever the modifier state says.
struct TranslatedKey {
    Key key = Key::Other;
    bool forcesShift = false;
};
TranslatedKey KeyFromKeysym(std::uint32_t keysym);

// The key event for a keysym pressed or released with the modifiers held:
// its key, and the modifiers with shift added where the keysym forces it.
KeyEvent KeyEventFor(std::uint32_t keysym, const Modifiers& held);

} // namespace forms
