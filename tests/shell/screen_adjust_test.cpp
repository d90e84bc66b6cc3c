/*
 * Checks that a form designed at 96 dpi is scaled to the screen's dpi while it is created, and is
 * left alone when the two agree. Each test opens an offscreen session before CreateForm, then
 * reads bounds and fonts back from the form and its buttons.
 */
#include "offscreen/test_platform.h"
#include "window_modules.h"

#include <gtest/gtest.h>

namespace {

struct Bounds {
    int left, top, width, height;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

Bounds BoundsOf(const TControl& control) {
    return Bounds{control.GetLeft(), control.GetTop(), control.GetWidth(), control.GetHeight()};
}

TEST(ScreenAdjust, DesignMadeAt96IsScaledTo144) {
    offscreen::TestPlatform session(offscreen::ScreenSettings{.dpi = 144});
    Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
    const button_window::TForm1& form = *button_window::Form1;

    EXPECT_EQ(BoundsOf(form), (Bounds{10, 20, 452, 302})) << "Left and Top stay";
    // The factor is 144 / 96 = 1.5 and halves round away from zero: Left 11 gives 16.5 and so 17,
    // Width 51 gives 76.5 and so 77, and the font height -11 gives -16.5 and so -17.
    EXPECT_EQ(BoundsOf(*form.Button1), (Bounds{17, 32, 77, 35}));
    EXPECT_EQ(BoundsOf(*form.Button2), (Bounds{107, 32, 77, 35}));
    EXPECT_EQ(BoundsOf(*form.Button3), (Bounds{17, 77, 77, 35}));
    EXPECT_EQ(form.GetFont()->GetHeight(), -17);
    EXPECT_EQ(form.Button1->GetFont()->GetHeight(), -17) << "the parent's font, scaled";
    EXPECT_EQ(form.GetPixelsPerInch(), 144);
    EXPECT_EQ(form.atCreation.fontHeight, -17) << "OnCreate runs after the adjustment";

    const auto& window = *session.Backend().Find(form.NativeWindow());
    EXPECT_EQ(window.ClientSize().cx, 452 - 16);
    EXPECT_EQ(window.Bounds().left, 10);
    // The global outlives the session, so it is cleared before the session ends with this scope.
    button_window::Form1 = nullptr;
}

TEST(ScreenAdjust, DesignMadeAtTheScreensDpiStaysAsItIs) {
    offscreen::TestPlatform session;
    Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
    const button_window::TForm1& form = *button_window::Form1;
    EXPECT_EQ(BoundsOf(form), (Bounds{10, 20, 301, 201}));
    EXPECT_EQ(BoundsOf(*form.Button1), (Bounds{11, 21, 51, 23}));
    EXPECT_EQ(form.GetFont()->GetHeight(), -11);
    button_window::Form1 = nullptr;
}

} // namespace
