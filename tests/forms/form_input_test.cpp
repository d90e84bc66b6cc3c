/*
 * Checks how mouse and window events sent to a form reach its handlers. Input is queued on the
 * offscreen backend with chosen gaps between events, then Application->Run() handles the queue and
 * returns. The fixture's OnMouseDown handler copies its arguments into a vector that the tests
 * inspect afterwards. Other tests replace that handler to throw or to draw, or close the form to
 * end the loop.
 */
#include "forms/application.h"
#include "forms/form.h"
#include "offscreen/test_platform.h"
#include "plain_form_class.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using forms::PointerButton;

// One OnMouseDown call with the arguments as received, kept for checking after Run because the
// handler itself runs inside the loop.
struct MouseDown {
    TObject* sender;
    TMouseButton button;
    TShiftState shift;
    int x, y;
};

class FormInput : public testing::Test {
protected:
    void SetUp() override {
        Application->CreateForm(forms_test::kPlainForm, form);
        // A test that assigns its own OnMouseDown replaces this handler, and downs then stays
        // empty.
        form->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                   int Y) {
            downs.push_back({Sender, Button, Shift, X, Y});
        };
    }

    offscreen::OffscreenBackend& Backend() { return session.Backend(); }
    const forms::BackendWindow& Window() { return *form->NativeWindow(); }

    offscreen::TestPlatform session;
    TForm* form = nullptr;
    std::vector<MouseDown> downs;
};

TEST_F(FormInput, EveryButtonPressReachesOnMouseDownWithSenderAndPoint) {
    Backend().Click(Window(), 10, 20, PointerButton::Left);
    // A gap this long rules out a double click, so each shift set below holds just the button
    // pressed.
    Backend().Wait(1000);
    Backend().Click(Window(), 30, 40, PointerButton::Right);
    Backend().Wait(1000);
    Backend().Click(Window(), 0, 0, PointerButton::Middle);
    Backend().Wait(1000);
    Backend().Click(Window(), 50, 50, PointerButton::Other); // the wheel
    Application->Run();

    // Four presses were sent but three arrive: PointerButton::Other raises no OnMouseDown.
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].sender, form);
    EXPECT_EQ(downs[0].button, mbLeft);
    EXPECT_EQ(downs[0].shift, TShiftState{ssLeft});
    EXPECT_EQ(downs[0].x, 10);
    EXPECT_EQ(downs[0].y, 20);
    EXPECT_EQ(downs[1].button, mbRight);
    EXPECT_EQ(downs[1].shift, TShiftState{ssRight});
    EXPECT_EQ(downs[1].x, 30);
    EXPECT_EQ(downs[1].y, 40);
    EXPECT_EQ(downs[2].button, mbMiddle);
    EXPECT_EQ(downs[2].shift, TShiftState{ssMiddle});
    EXPECT_EQ(downs[2].x, 0);
}

TEST_F(FormInput, ShiftCarriesModifiersAndHeldButtons) {
    forms::Modifiers keys;
    keys.shift = true;
    keys.ctrl = true;
    keys.alt = true;
    // Never released, so the right button is still held when the left goes down. The second call
    // therefore reports both buttons together with the three modifiers.
    Backend().Press(Window(), 10, 10, PointerButton::Right);
    Backend().Press(Window(), 10, 10, PointerButton::Left, keys);
    Application->Run();

    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[1].button, mbLeft);
    EXPECT_EQ(downs[1].shift, (TShiftState{ssShift, ssCtrl, ssAlt, ssLeft, ssRight}));
}

TEST_F(FormInput, SecondQuickPressCarriesTheDoubleClickFlag) {
    Backend().Click(Window(), 10, 10);
    Backend().Wait(200);
    // The pointer has moved by (2, 1) since the first press, which is still near enough to pair.
    Backend().Click(Window(), 12, 11); // the second press of a double click
    Backend().Wait(200);
    Backend().Click(Window(), 12, 11); // a third press starts a new pair
    // The third press is unpaired and could start a new double click, but a gap of 600 is too long
    // where 200 was short enough.
    Backend().Wait(600);
    Backend().Click(Window(), 12, 11); // too late to pair with the third
    Application->Run();

    ASSERT_EQ(downs.size(), 4u) << "the double-click press is a press of its own";
    EXPECT_FALSE(downs[0].shift.Contains(ssDouble));
    EXPECT_TRUE(downs[1].shift.Contains(ssDouble));
    EXPECT_TRUE(downs[1].shift.Contains(ssLeft));
    EXPECT_FALSE(downs[2].shift.Contains(ssDouble));
    EXPECT_FALSE(downs[3].shift.Contains(ssDouble));
}

TEST_F(FormInput, ExceptionFromAHandlerIsReportedAndTheLoopGoesOn) {
    int calls = 0;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
        // Only the first press throws, so a count of 2 proves that the second was still delivered.
        if (++calls == 1) {
            throw std::runtime_error("the handler broke");
        }
    };
    Backend().Click(Window(), 10, 10);
    Backend().Wait(1000);
    Backend().Click(Window(), 20, 20);

    // Must begin before Run, since the message is written while the loop handles the first press.
    testing::internal::CaptureStderr();
    Application->Run();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(calls, 2);
    // The glibc variable holds the running program's own name, so the check holds whatever the
    // test binary is called.
    EXPECT_EQ(errors, std::string(program_invocation_short_name) + ": the handler broke\n");
}

TEST_F(FormInput, ClosingTheMainFormEndsRun) {
    Application->Run(); // shown
    // Queued ahead of the click, so the loop ends at the close and the click never reaches the
    // handler.
    Backend().Close(Window());
    Backend().Click(Window(), 10, 10);
    Application->Run();

    EXPECT_TRUE(Backend().QuitCalled());
    EXPECT_TRUE(Application->GetTerminated());
    EXPECT_FALSE(form->GetVisible());
    EXPECT_TRUE(downs.empty());
    EXPECT_EQ(Backend().PendingEvents(), 2u) << "the press and release after the close stay queued";

    Application->Run(); // a second Run after the end returns at once
    EXPECT_EQ(Backend().PendingEvents(), 2u);
}

TEST_F(FormInput, HandlerDrawingShowsAtOnce) {
    Application->Run();
    // Taken after the first Run, so the painting done to show the form is not counted.
    const int flushes = Backend().Find(&Window())->FlushCount();
    form->OnMouseDown = [](TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
        // For a press at (30, 30) this is Rectangle(29, 29, 31, 31). The right and bottom edges
        // are excluded, so it covers pixels 29 and 30 each way, all of them outline, and pixel 31
        // keeps the form's colour.
        static_cast<TForm*>(Sender)->GetCanvas()->Rectangle(X - 1, Y - 1, X + 1, Y + 1);
    };
    Backend().Click(Window(), 30, 30);
    Application->Run();

    EXPECT_GT(Backend().Find(&Window())->FlushCount(), flushes);
    EXPECT_EQ(Backend().PixelAt(Window(), 29, 29), forms_test::kBlackRgb);
    EXPECT_EQ(Backend().PixelAt(Window(), 30, 30), forms_test::kBlackRgb);
    EXPECT_EQ(Backend().PixelAt(Window(), 31, 31), forms_test::kBtnFaceRgb);
}

} // namespace
