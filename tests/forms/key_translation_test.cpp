// Keys by keysym, as the X11 and Wayland backends both read them.
#include "forms/key_translation.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

TEST(KeyTranslationTest, KeysByKeysym) {
    struct Case {
        std::uint32_t keysym;
        Key key;
        bool forcesShift;
    };
    const Case cases[] = {
        {0xff09, Key::Tab, false},    {0xfe20, Key::Tab, true},     {0x0020, Key::Space, false},
        {0xff0d, Key::Return, false}, {0xff8d, Key::Return, false}, {0xff1b, Key::Escape, false},
        {0x0061, Key::Other, false},  {0xffe1, Key::Other, false},  {0, Key::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const TranslatedKey k = KeyFromKeysym(c.keysym);
        EXPECT_EQ(k.key, c.key);
        EXPECT_EQ(k.forcesShift, c.forcesShift);
    }
}

TEST(KeyTranslationTest, AKeyEventKeepsTheHeldModifiersAndAddsTheShiftAKeysymForces) {
    struct Case {
        std::uint32_t keysym;
        Modifiers held;
        bool shift;
    };
    const Case cases[] = {
        {0xfe20, {}, true},                            // ISO_Left_Tab: Tab with shift
        {0xfe20, {.shift = true}, true},               // and shift held as well
        {0xff09, {}, false},                           // Tab alone
        {0xff09, {.shift = true, .ctrl = true}, true}, // Tab with what is held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        const KeyEvent event = KeyEventFor(c.keysym, c.held);
        EXPECT_EQ(event.key, Key::Tab);
        EXPECT_EQ(event.modifiers.shift, c.shift);
        EXPECT_EQ(event.modifiers.ctrl, c.held.ctrl);
    }
}

} // namespace
} // namespace forms
