#include "offscreen/session.h"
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
    offscreen::Session session(offscreen::ScreenSettings{.dpi = 144});
    Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
    const button_window::TForm1& form = *button_window::Form1;

    EXPECT_EQ(BoundsOf(form), (Bounds{200, 99, 653, 450})) << "Left and Top stay";
    EXPECT_EQ(BoundsOf(*form.Button1), (Bounds{185, 129, 98, 36}));
    EXPECT_EQ(BoundsOf(*form.Button2), (Bounds{218, 35, 98, 36}));
    EXPECT_EQ(BoundsOf(*form.Button3), (Bounds{185, 191, 98, 36}));
    EXPECT_EQ(form.GetFont()->GetHeight(), -20);
    EXPECT_EQ(form.Button1->GetFont()->GetHeight(), -20) << "the parent's font, scaled";
    EXPECT_EQ(form.GetPixelsPerInch(), 144);
    EXPECT_EQ(form.atCreation.fontHeight, -20) << "OnCreate runs after the adjustment";

    const auto& window = *session.Backend().Find(form.NativeWindow());
    EXPECT_EQ(window.ClientSize().cx, 653 - 16);
    EXPECT_EQ(window.GetBounds().left, 200);
    button_window::Form1 = nullptr;
}

TEST(ScreenAdjust, DesignMadeAtTheScreensDpiStaysAsItIs) {
    offscreen::Session session;
    Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
    const button_window::TForm1& form = *button_window::Form1;
    EXPECT_EQ(BoundsOf(form), (Bounds{200, 99, 435, 300}));
    EXPECT_EQ(BoundsOf(*form.Button1), (Bounds{123, 86, 65, 24}));
    EXPECT_EQ(form.GetFont()->GetHeight(), -13);
    button_window::Form1 = nullptr;
}

} // namespace
