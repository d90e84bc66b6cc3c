// Swivlet's window module on the offscreen platform: what a press leaves in
// the canvas font and on the pixels, and that presses pile nothing up.

#include "Swivlet1.h"
#include "angle_arithmetic.h"
#include "offscreen/test_platform.h"
#include "runtime/random.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

class SwivletWindow : public testing::Test {
protected:
    void SetUp() override {
        runtime::ResetRandomGenerator();
        Application->CreateForm(TForm1::Class(), Form1);
        ASSERT_NE(Form1, nullptr);
        Application->Run(); // shows the window
    }
    void TearDown() override { Form1 = nullptr; }

    void Press(int x, int y) {
        session.Backend().Click(*Form1->NativeWindow(), x, y);
        Application->Run();
    }
    COLORREF Pixel(int x, int y) const {
        return session.Backend().PixelAt(*Form1->NativeWindow(), x, y);
    }
    LOGFONTA CanvasFont() const {
        LOGFONTA lf{};
        EXPECT_EQ(GetObjectA(Form1->GetCanvas()->GetFont()->GetHandle(), sizeof lf, &lf),
                  int(sizeof lf));
        return lf;
    }
    static std::int32_t EscapementOfDraw(int n) {
        runtime::ResetRandomGenerator();
        std::int32_t A = 0;
        for (int i = 0; i <= n; ++i) {
            A = RandomAngle();
        }
        return DegreesToEscapement(AngleToDegrees(A));
    }

    offscreen::TestPlatform session;
};

TEST_F(SwivletWindow, APressTurnsTheDesignFontAndNothingElse) {
    LOGFONTA design = CanvasFont();
    EXPECT_EQ(design.lfHeight, -16);
    EXPECT_EQ(std::strcmp(design.lfFaceName, "Arial"), 0);
    EXPECT_EQ(design.lfEscapement, 0);

    for (int n = 0; n < 3; ++n) {
        Press(50 + 100 * n, 100);
        LOGFONTA turned = CanvasFont();
        EXPECT_EQ(turned.lfEscapement, EscapementOfDraw(n)) << "press " << n;
        // Each press replaces the turn of the one before instead of adding to it.
        design.lfEscapement = turned.lfEscapement;
        EXPECT_EQ(std::memcmp(&turned, &design, sizeof turned), 0) << "press " << n;
    }
}

TEST_F(SwivletWindow, APressDrawsTheMarkerWithThePressedPointAsItsLowerRightPixel) {
    Press(40, 30);
    for (int y = 29; y <= 30; ++y) {
        for (int x = 39; x <= 40; ++x) {
            EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
        }
    }
    EXPECT_NE(Pixel(38, 28), kBlack);
}

TEST_F(SwivletWindow, PressesPileUpNoGraphicsObjects) {
    Press(100, 100);
    const int live = GdiLiveObjectCount();
    for (int i = 0; i < 2000; ++i) {
        session.Backend().Click(*Form1->NativeWindow(), 20 + i % 380, 20 + i % 220);
    }
    Application->Run();
    EXPECT_EQ(GdiLiveObjectCount(), live);
}

TEST_F(SwivletWindow, AFontThatCannotBeReadIsNotRebuiltButThePressStillDraws) {
    Press(100, 100);
    // The canvas font's object disappears behind its back: its description
    // can no longer be read, so no font may be made from it.
    const HFONT lost = Form1->GetCanvas()->GetFont()->GetHandle();
    DeleteObject(lost);
    const int live = GdiLiveObjectCount();
    Press(200, 120);
    EXPECT_EQ(GdiLiveObjectCount(), live) << "a font was made from a description never read";
    EXPECT_EQ(Form1->GetCanvas()->GetFont()->GetHandle(), lost);
    EXPECT_EQ(Pixel(199, 119), kBlack);
    EXPECT_EQ(Pixel(200, 120), kBlack);
}

} // namespace
