/*
 * Checks what a form and its canvas leave on the screen by reading pixels back from the offscreen
 * backend. The fixture shows the form first, so each test starts from a client area already erased
 * to the form's colour. Several tests then cover it with another colour, cause an expose or a
 * resize, call Application->Run() to handle it, and look at which pixels were erased.
 */
#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "offscreen/test_platform.h"
#include "plain_form_class.h"

#include <gtest/gtest.h>

namespace {

using forms_test::kBlackRgb;
using forms_test::kBtnFaceRgb;
using forms_test::kWhiteRgb;

class FormPainting : public testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(forms_test::kPlainForm, form);
        Application->Run(); // shows the form: the expose erases it
    }

    COLORREF Pixel(int x, int y) { return Backend().PixelAt(Window(), x, y); }
    offscreen::OffscreenBackend& Backend() { return session.Backend(); }
    const forms::BackendWindow& Window() { return *form->NativeWindow(); }
    // Covers the client area through the form's own canvas. The canvas outlives this call, so the
    // brush colour is put back; otherwise later shapes would be filled with the test's colour.
    void FillClient(TColor color) {
        TCanvas& canvas = *form->GetCanvas();
        const TColor previous = canvas.GetBrush()->GetColor();
        canvas.GetBrush()->SetColor(color);
        canvas.FillRect(RECT{0, 0, form->GetClientWidth(), form->GetClientHeight()});
        canvas.GetBrush()->SetColor(previous);
    }

    offscreen::TestPlatform session;
    TForm* form = nullptr;
};

TEST_F(FormPainting, ShownFormShowsItsColourOverTheWholeClientArea) {
    EXPECT_EQ(form->GetClientWidth(), 200);
    EXPECT_EQ(form->GetClientHeight(), 100);
    EXPECT_EQ(Pixel(0, 0), kBtnFaceRgb);
    EXPECT_EQ(Pixel(199, 99), kBtnFaceRgb);
    // The client area is 200 by 100, so its last pixel is (199, 99), and this point, just past it,
    // has no colour to read.
    EXPECT_EQ(Pixel(200, 100), CLR_INVALID);
}

TEST_F(FormPainting, CanvasIsOneObjectWithTheFormDefaults) {
    TCanvas* canvas = form->GetCanvas();
    EXPECT_EQ(form->GetCanvas(), canvas);
    EXPECT_EQ(canvas->GetPen()->GetColor(), clBlack);
    EXPECT_EQ(canvas->GetPen()->GetWidth(), 1);
    EXPECT_EQ(canvas->GetBrush()->GetColor(), form->GetColor());

    canvas->Rectangle(10, 10, 20, 20);
    EXPECT_EQ(Pixel(10, 10), kBlackRgb) << "outline";
    EXPECT_EQ(Pixel(19, 19), kBlackRgb) << "outline inside the bounds";
    EXPECT_EQ(Pixel(20, 20), kBtnFaceRgb) << "right and bottom edges excluded";
    EXPECT_EQ(Pixel(11, 11), kBtnFaceRgb) << "filled with a brush of the form's colour";
}

TEST_F(FormPainting, CanvasFollowsTheFormsColourAndFont) {
    form->SetColor(clRed);
    form->GetFont()->SetHeight(-20);
    EXPECT_EQ(form->GetCanvas()->GetBrush()->GetColor(), clRed);
    EXPECT_EQ(form->GetCanvas()->GetFont()->GetHeight(), -20);
    // Read without a Run in between, so the new colour must be on the screen by the time SetColor
    // and the font change have returned.
    EXPECT_EQ(Pixel(50, 50), RGB(255, 0, 0)) << "a shown form repaints in its new colour";
}

TEST_F(FormPainting, TextHasNoOpaqueBackground) {
    // Blue differs both from the black text and from the white that an opaque text background
    // would leave.
    FillClient(clBlue);
    TCanvas& canvas = *form->GetCanvas();
    canvas.GetFont()->SetColor(clBlack);
    canvas.GetFont()->SetHeight(-16);
    // Measured after the height is set, so the extent matches the text drawn and the loops scan
    // its whole box.
    const SIZE extent = canvas.TextExtent("Wg0.7");
    canvas.TextOut(20, 20, "Wg0.7");

    int ink = 0;
    for (int y = 20; y < 20 + extent.cy; ++y) {
        for (int x = 20; x < 20 + extent.cx; ++x) {
            const COLORREF pixel = Pixel(x, y);
            EXPECT_NE(pixel, kWhiteRgb) << "at " << x << "," << y;
            // Adds 1 for each pixel that is no longer pure blue, so blended edge pixels count as
            // ink too.
            ink += pixel != RGB(0, 0, 255);
        }
    }
    EXPECT_GT(ink, 0) << "the text was drawn";
}

TEST_F(FormPainting, ExposeErasesOnlyTheExposedArea) {
    FillClient(clBlack);
    // The right and bottom are excluded, so the exposed pixels run from 0 to 49 across and 0 to 39
    // down. The checks sit on both sides of each limit: (49, 39) is erased while (50, 39) and (49,
    // 40) stay black.
    Backend().Expose(Window(), RECT{0, 0, 50, 40});
    Application->Run();

    EXPECT_EQ(Pixel(0, 0), kBtnFaceRgb);
    EXPECT_EQ(Pixel(49, 39), kBtnFaceRgb);
    EXPECT_EQ(Pixel(50, 39), kBlackRgb);
    EXPECT_EQ(Pixel(49, 40), kBlackRgb);
    EXPECT_EQ(Pixel(150, 80), kBlackRgb);
}

TEST_F(FormPainting, UserResizeErasesEverythingAndUpdatesTheBounds) {
    FillClient(clBlack);
    // The size includes the frame, which takes 16 across and 39 down, leaving a client area of 300
    // by 200.
    Backend().Resize(Window(), 316, 239);
    Application->Run();

    EXPECT_EQ(form->GetWidth(), 316);
    EXPECT_EQ(form->GetHeight(), 239);
    EXPECT_EQ(form->GetClientWidth(), 300);
    EXPECT_EQ(form->GetClientHeight(), 200);
    // This point and (150, 80) lay in the old area and were black, so they show that the resize
    // erases everything and not just the added strip; (299, 199) is the last pixel of the new
    // area.
    EXPECT_EQ(Pixel(0, 0), kBtnFaceRgb);
    EXPECT_EQ(Pixel(150, 80), kBtnFaceRgb);
    EXPECT_EQ(Pixel(299, 199), kBtnFaceRgb);

    // Lies wholly outside the old 200 by 100 area, so it would not show if the canvas still drew
    // on the former surface.
    form->GetCanvas()->Rectangle(250, 150, 260, 160);
    EXPECT_EQ(Pixel(250, 150), kBlackRgb) << "the canvas draws on the new surface";
}

TEST_F(FormPainting, ResizeFromCodeErasesTheNewArea) {
    // Adds up to a client width of 400 with the same 16 of frame, so x 399 is the last new column.
    form->SetWidth(416);
    Application->Run();
    EXPECT_EQ(form->GetClientWidth(), 400);
    EXPECT_EQ(Pixel(399, 50), kBtnFaceRgb);
}

TEST_F(FormPainting, ButtonPaintsAFaceWithEdgesAndItsCaption) {
    auto* button = new TButton(form);
    button->SetParent(form);
    // Left 10 plus width 65 and top 10 plus height 24 put the last pixel at (74, 33), where the
    // dark edge is checked.
    button->SetBounds(10, 10, 65, 24);
    button->SetCaption("Button1");
    Application->Run();

    const forms::BackendWindow* own = button->NativeWindow();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(Backend().Find(own)->IsViewable());
    EXPECT_EQ(Pixel(10, 10), kWhiteRgb) << "lit upper-left edge";
    EXPECT_EQ(Pixel(74, 33), RGB(105, 105, 105)) << "dark lower-right edge";
    EXPECT_EQ(Pixel(12, 12), kBtnFaceRgb);
    EXPECT_EQ(Pixel(9, 9), kBtnFaceRgb) << "the form around it";

    int ink = 0;
    // The scanned box stays well inside the button's edges, so their light and dark lines cannot
    // be mistaken for the caption.
    for (int y = 14; y < 30; ++y) {
        for (int x = 20; x < 65; ++x) {
            ink += Pixel(x, y) != kBtnFaceRgb;
        }
    }
    EXPECT_GT(ink, 0) << "the caption";
}

} // namespace
