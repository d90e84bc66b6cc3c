// The backend's pure parts, without a server.
#include "x11/event_translation.h"
#include "x11/placement.h"
#include "x11/timer_queue.h"
#include "x11/window_properties.h"
#include "x11/xresources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace x11 {
namespace {

using forms::Key;
using forms::PointerButton;
using Kind = forms::WindowParams::Kind;

TEST(XftDpiTest, ReadsTheResourceOrNothing) {
    struct Case {
        std::string resources;
        std::optional<int> dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t96\n", 96},
        {"Xft.dpi:120", 120},
        {"  Xft.dpi :  144  \n", 144},
        {"Xft.dpi: 96.5\n", 97},
        {"Xft.antialias: 1\nXft.dpi:\t192\nXft.rgba: rgb\n", 192},
        {"Xft.dpi: 100\nXft.dpi: 110\n", 110},
        {"Xft.dpi: 100\nXft.dpi: big\n", std::nullopt},
        {"", std::nullopt},
        {"Xft.dpi:\n", std::nullopt},
        {"Xft.dpi: 0\n", std::nullopt},
        {"Xft.dpi: -96\n", std::nullopt},
        {"Xft.dpi: 1e9\n", std::nullopt},
        {"Xft.dpi: 99999999999999999999999\n", std::nullopt},
        {"Xft.dpi: 96 dots\n", std::nullopt},
        {"Xft.dpix: 96\n", std::nullopt},
        {"*dpi: 96\n", std::nullopt},
        {"Xft.dpi 96\n", std::nullopt},
        {std::string("Xft.dpi: 9\0"
                     "6\n",
                     13),
         std::nullopt},
        {"Xft.dpi: 120\r\n", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        EXPECT_EQ(ParseXftDpi(c.resources), c.dpi);
    }
}

TEST(XftDpiTest, TakesOnlyResolutionsFrom48To960) {
    struct Case {
        const char* value;
        std::optional<int> dpi;
    };
    const Case cases[] = {
        {"1", std::nullopt},
        {"2", std::nullopt},
        {"47", std::nullopt},
        {"47.9", std::nullopt},
        {"48", 48},
        {"48.4", 48},
        {"959.6", 960},
        {"960", 960},
        {"960.1", std::nullopt},
        {"961", std::nullopt},
        {"10000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ParseXftDpi(std::string("Xft.dpi:\t") + c.value + "\n"), c.dpi);
    }
}

TEST(EventTranslationTest, ButtonsByNumber) {
    EXPECT_EQ(ButtonFromDetail(1), PointerButton::Left);
    EXPECT_EQ(ButtonFromDetail(2), PointerButton::Middle);
    EXPECT_EQ(ButtonFromDetail(3), PointerButton::Right);
    for (std::uint8_t wheelOrExtra : {0, 4, 5, 6, 7, 8, 9, 255}) {
        EXPECT_EQ(ButtonFromDetail(wheelOrExtra), PointerButton::Other) << int{wheelOrExtra};
    }
}

TEST(EventTranslationTest, StateMaskBits) {
    struct Case {
        std::uint16_t state;
        forms::Modifiers expected;
    };
    const Case cases[] = {
        {0x0000, {}},
        {0x0001, {.shift = true}},
        {0x0002, {}}, // Caps Lock is no modifier here
        {0x0004, {.ctrl = true}},
        {0x0008, {.alt = true}},
        {0x0010, {}}, // Num Lock neither
        {0x0100, {.leftButton = true}},
        {0x0200, {.middleButton = true}},
        {0x0400, {.rightButton = true}},
        {0x0800, {}}, // wheel "buttons" are never held
        {0x070d, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const forms::Modifiers m = ModifiersFromState(c.state);
        EXPECT_EQ(m.shift, c.expected.shift);
        EXPECT_EQ(m.ctrl, c.expected.ctrl);
        EXPECT_EQ(m.alt, c.expected.alt);
        EXPECT_EQ(m.leftButton, c.expected.leftButton);
        EXPECT_EQ(m.middleButton, c.expected.middleButton);
        EXPECT_EQ(m.rightButton, c.expected.rightButton);
    }
}

TEST(EventTranslationTest, KeysByKeysym) {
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

TEST(EventTranslationTest, ServerClockKeepsGrowingAcrossTheWrap) {
    ServerClock clock;
    EXPECT_EQ(clock.Widen(1000), 1000u);
    EXPECT_EQ(clock.Widen(999), 999u) << "a slightly earlier stamp is no wrap";
    EXPECT_EQ(clock.Widen(0xFFFFFF00u), 0xFFFFFF00u);
    EXPECT_EQ(clock.Widen(0x10u), 0x100000010u);
    EXPECT_EQ(clock.Widen(0xFFFFFFF0u), 0xFFFFFFF0u) << "a late stamp from before the wrap";
    EXPECT_EQ(clock.Widen(0x20u), 0x100000020u);
}

TEST(PlacementTest, BoundsToXWindows) {
    const RECT frame = forms::kDefaultFrame;
    struct Case {
        const char* name;
        Kind kind;
        RECT bounds;
        Placement expected;
    };
    const Case cases[] = {
        {"top-level inside its frame", Kind::TopLevel, {246, 196, 681, 496}, {254, 227, 419, 261}},
        {"child as given", Kind::Child, {8, 8, 83, 33}, {8, 8, 75, 25}},
        {"popup as given", Kind::Popup, {-5, 900, 95, 940}, {-5, 900, 100, 40}},
        {"top-level smaller than its frame", Kind::TopLevel, {0, 0, 10, 10}, {8, 31, 1, 1}},
        {"inverted bounds", Kind::Child, {50, 50, 10, 10}, {50, 50, 1, 1}},
        {"beyond the protocol",
         Kind::Popup,
         {-2147483647 - 1, 0, 2147483647, 100000},
         {-32768, 0, 32767, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceWindow(c.kind, c.bounds, frame), c.expected);
    }
}

TEST(PlacementTest, AFrameMustLeaveAClientArea) {
    const RECT design{246, 196, 681, 496}; // 435 x 300
    struct Case {
        RECT frame;
        bool fits;
    };
    const Case cases[] = {
        {forms::kDefaultFrame, true}, {{217, 0, 217, 0}, true}, // 1 pixel wide
        {{218, 0, 217, 0}, false},                              // none
        {{0, 150, 0, 149}, true},     {{0, 150, 0, 150}, false}, {{1000, 1000, 1000, 1000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.left << "," << c.frame.top << ","
                                        << c.frame.right << "," << c.frame.bottom);
        EXPECT_EQ(FrameLeavesClientArea(design, c.frame), c.fits);
    }
    EXPECT_FALSE(FrameLeavesClientArea({0, 0, -2147483647 - 1, 10}, {0, 0, 0, 0}));
}

TEST(TimerQueueTest, DueOrderThenStartOrder) {
    TimerQueue timers;
    std::vector<int> fired;
    timers.Start(30, [&] { fired.push_back(3); });
    const auto first = timers.Start(10, [&] { fired.push_back(1); });
    timers.Start(10, [&] { fired.push_back(2); });
    const auto stopped = timers.Start(20, [&] { fired.push_back(99); });
    EXPECT_GT(first, 0u);
    timers.Stop(stopped);
    timers.Stop(stopped);
    timers.Stop(12345);

    EXPECT_EQ(timers.NextDueMs(), 10u);
    EXPECT_FALSE(timers.TakeDue(9));
    while (auto callback = timers.TakeDue(30)) {
        (*callback)();
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(timers.Empty());
    EXPECT_FALSE(timers.NextDueMs());
    EXPECT_NE(timers.Start(0, [] {}), stopped) << "ids are not reused";
}

TEST(TimerQueueTest, CallbackMayStartAndStopTimers) {
    TimerQueue timers;
    std::vector<int> fired;
    TimerQueue::TimerId victim = 0;
    timers.Start(0, [&] {
        fired.push_back(1);
        timers.Stop(victim);
        timers.Start(0, [&] { fired.push_back(3); });
    });
    victim = timers.Start(0, [&] { fired.push_back(2); });
    while (auto callback = timers.TakeDue(0)) {
        (*callback)();
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 3}));
}

TEST(WindowPropertiesTest, ClassHintIsInstanceAndCapitalisedClass) {
    using namespace std::string_literals;
    EXPECT_EQ(ClassHintValue("swivlet"), "swivlet\0Swivlet\0"s);
    EXPECT_EQ(ClassHintValue("capsotta"), "capsotta\0Capsotta\0"s);
    EXPECT_EQ(ClassHintValue("9lives"), "9lives\09lives\0"s);
    EXPECT_EQ(ClassHintValue(""), "program\0Program\0"s);
}

TEST(WindowPropertiesTest, IconValueIsSizeThenPixels) {
    EXPECT_EQ(IconPropertyValue(forms::IconImage{2, 1, {0xff112233, 0x00445566}}),
              (std::vector<std::uint32_t>{2, 1, 0xff112233, 0x00445566}));
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{}).empty());
    EXPECT_TRUE(IconPropertyValue(forms::IconImage{0, 5, {}}).empty());
    EXPECT_THROW(IconPropertyValue(forms::IconImage{2, 2, {1}}), std::invalid_argument);
    EXPECT_THROW(IconPropertyValue(forms::IconImage{0, 0, {1}}), std::invalid_argument);
    EXPECT_THROW(IconPropertyValue(forms::IconImage{-2, -2, {1, 2, 3, 4}}), std::invalid_argument);
}

} // namespace
} // namespace x11
