// Keys by keysym, as the X11 and Wayland backends both read them.
#include "forms/key_translation.h"

#include <gtest/gtest.h>

namespace forms {
namespace {

// Several keysyms may read as the same key: 0xff0d and 0xff8d both give Return. A keysym without a
// key of its own, 0 included, gives Other rather than an error.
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

// The shift in the event is the held one or the forced one, so either is enough: 0xfe20 gives
// shift with nothing held. Ctrl comes from the held modifiers alone.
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

TEST(KeyTranslationTest, TheTextAKeysymTypes) {
    struct Case {
        std::uint32_t keysym;
        const char* text;
    };
    // Latin-1 keysyms equal their code points; others are 0x01000000 plus the code point, so
    // 0x010020ac is U+20AC, three bytes in UTF-8. Control characters give no text in either form,
    // nor do surrogates. 0x01110000 would be U+110000, one past the last code point, 0x10FFFF.
    const Case cases[] = {
        {0x0061, "a"},
        {0x0041, "A"},
        {0x0020, " "},
        {0x00e4, "\xc3\xa4"},         // adiaeresis, Latin-1
        {0x010020ac, "\xe2\x82\xac"}, // the euro sign as a Unicode keysym
        {0x0101f600, "\xf0\x9f\x98\x80"},
        {0xff09, ""},
        {0xff0d, ""},
        {0xffbe, ""}, // Tab, Return, F1
        {0xffe1, ""},
        {0x0000, ""},
        {0x007f, ""},
        {0x01000007, ""}, // a control character as a Unicode keysym
        {0x0100d800, ""}, // a lone surrogate
        {0x01110000, ""}, // past Unicode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(KeysymText(c.keysym), c.text);
    }
}

// Keysym, keycode and time pass through unchanged. The text is "a" even with ctrl held, so a
// listener that takes text has to look at the modifiers itself.
TEST(KeyTranslationTest, AKeyEventCarriesWhatTheWindowSystemSaid) {
    const KeyEvent event = KeyEventFor(0x0061, {.ctrl = true}, 38, 123456);
    EXPECT_EQ(event.key, Key::Other);
    EXPECT_EQ(event.keysym, 0x0061u);
    EXPECT_EQ(event.keycode, 38u);
    EXPECT_EQ(event.text, "a");
    EXPECT_EQ(event.timeMs, 123456u);
    EXPECT_TRUE(event.modifiers.ctrl);
}

// The round trip starts from the key, since the other way does not hold: of the two keysyms read
// as Return, KeysymOfKey can give back just one.
TEST(KeyTranslationTest, TheKeysHaveTheirKeysyms) {
    for (const Key key : {Key::Tab, Key::Space, Key::Return, Key::Escape}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(KeyFromKeysym(KeysymOfKey(key)).key, key);
    }
    // Other stands for many keysyms, so it has none to give back; 0 in turn reads as Other.
    EXPECT_EQ(KeysymOfKey(Key::Other), 0u);
}

} // namespace
} // namespace forms
