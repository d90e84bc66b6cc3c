/*
 * Builds windows from their designs with Application->CreateForm on an offscreen platform and
 * checks the result: order of creation, ownership, property values and event handlers. The button
 * window records in its creation handler what it can see at that moment, and the tests compare
 * this snapshot with the finished form. CreateForm stores the form in a global pointer of the
 * window's module, which is set back to null at the end so that it does not carry over into the
 * next test. Run comes after creation, since the window stays hidden until then.
 */
#include "offscreen/test_platform.h"
#include "window_modules.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Right and bottom are coordinates, not sizes: RECT{11, 21, 62, 44} is 51 wide and 23 high.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ButtonWindow : public testing::Test {
protected:
    void SetUp() override {
        // Cleared before CreateForm, because the creation handler that reads it runs inside that
        // call.
        button_window::failInFormCreate = false;
        Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
        form = button_window::Form1;
    }
    // Runs before the fixture's members are destroyed, so the global is cleared while the platform
    // still exists.
    void TearDown() override { button_window::Form1 = nullptr; }

    // A member, so that the platform is in place before SetUp creates the form.
    offscreen::TestPlatform session;
    button_window::TForm1* form = nullptr;
};

TEST_F(ButtonWindow, OnCreateFiresOnceAfterTheChildrenAndBeforeTheWindowShows) {
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->creations, 1);
    // Holds the state as the handler saw it. Reading the form itself here would only show how it
    // stands after CreateForm returned.
    const button_window::CreationSnapshot& seen = form->atCreation;
    EXPECT_EQ(seen.componentCount, 3);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"Button1", "Button2", "Button3"}));
    EXPECT_EQ(seen.hints, (std::vector<std::string>{"first@hint", "", "third@@hint"}));
    EXPECT_EQ(seen.captions, (std::vector<std::string>{"First", "Second", "Third"}));
    // Stops the test before the indexing below if a child is missing.
    ASSERT_EQ(seen.bounds.size(), 3u);
    EXPECT_TRUE(SameRect(seen.bounds[0], RECT{11, 21, 62, 44}));
    EXPECT_TRUE(SameRect(seen.bounds[1], RECT{71, 21, 122, 44}));
    EXPECT_TRUE(SameRect(seen.bounds[2], RECT{11, 51, 62, 74}));
    // The child pointers are filled in before the handler runs, so a handler may use Button1 and
    // the others.
    EXPECT_TRUE(seen.referencesSet);
    EXPECT_FALSE(seen.windowShown);

    Application->Run();
    EXPECT_EQ(form->creations, 1) << "showing does not create again";
}

TEST_F(ButtonWindow, OwnedComponentsRunInDesignOrderAndMatchTheReferences) {
    ASSERT_EQ(form->GetComponentCount(), 3);
    EXPECT_EQ(form->GetComponent(0), form->Button1);
    EXPECT_EQ(form->GetComponent(1), form->Button2);
    EXPECT_EQ(form->GetComponent(2), form->Button3);
    for (int i = 0; i < form->GetComponentCount(); ++i) {
        EXPECT_NE(form->GetComponent(i), form) << "the form is not among its own components";
        EXPECT_EQ(form->GetComponent(i)->GetOwner(), form);
    }
    // Owner and parent are separate relations: components are listed by owner, controls by the
    // window they are placed in. For these buttons the form is both.
    ASSERT_EQ(form->GetControlCount(), 3);
    EXPECT_EQ(form->GetControl(0), form->Button1) << "placed in the form, in design order";
    EXPECT_EQ(form->Button1->GetParent(), form);
    // Ownership goes one level at a time: the application counts the form, but not the form's
    // three buttons.
    EXPECT_EQ(Application->GetComponentCount(), 1);
    EXPECT_EQ(Application->GetComponent(0), form);
    EXPECT_EQ(Application->GetMainForm(), form);
}

TEST_F(ButtonWindow, DesignValuesReachTheWindowAndItsChildren) {
    EXPECT_EQ(form->GetName(), "Form1");
    EXPECT_EQ(form->GetLeft(), 10);
    EXPECT_EQ(form->GetTop(), 20);
    EXPECT_EQ(form->GetWidth(), 301);
    EXPECT_EQ(form->GetHeight(), 201);
    EXPECT_EQ(form->GetCaption(), "Three buttons");
    EXPECT_EQ(form->GetColor(), clSilver);
    EXPECT_EQ(form->GetFont()->GetCharset(), ANSI_CHARSET);
    EXPECT_EQ(form->GetFont()->GetColor(), clMaroon);
    EXPECT_EQ(form->GetFont()->GetHeight(), -11);
    EXPECT_EQ(form->GetFont()->GetName(), "DejaVu Sans");
    EXPECT_EQ(form->GetFont()->GetStyle(), TFontStyles{fsBold});
    EXPECT_TRUE(form->GetOldCreateOrder());
    EXPECT_TRUE(form->GetShowHint());
    EXPECT_EQ(form->GetPixelsPerInch(), 96);
    EXPECT_EQ(form->GetTextHeight(), 14);
    EXPECT_EQ(form->GetHint(), "");

    for (TButton* button : {form->Button1, form->Button2, form->Button3}) {
        EXPECT_TRUE(button->GetParentShowHint());
        EXPECT_TRUE(button->GetShowHint()) << "follows the window's ShowHint";
        EXPECT_EQ(button->GetFont()->GetName(), "DejaVu Sans") << "the parent's font";
    }
    // Tab order is independent of creation order: Button2 comes first, then Button3, then Button1.
    EXPECT_EQ(form->Button1->GetTabOrder(), 2);
    EXPECT_EQ(form->Button2->GetTabOrder(), 0);
    EXPECT_EQ(form->Button3->GetTabOrder(), 1);

    const auto& window = *session.Backend().Find(form->NativeWindow());
    EXPECT_EQ(window.Title(), "Three buttons");
    EXPECT_FALSE(window.IsShown()) << "hidden until Run";
}

TEST(PressWindow, DesignBindsTheMouseHandlerByName) {
    offscreen::TestPlatform session;
    Application->CreateForm(press_window::TForm1::Class(), press_window::Form1);
    press_window::TForm1* form = press_window::Form1;
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetComponentCount(), 0);
    EXPECT_EQ(form->GetCanvas()->GetFont()->GetName(), "DejaVu Serif");
    EXPECT_EQ(form->GetCanvas()->GetFont()->GetHeight(), -11);
    EXPECT_EQ(form->GetCanvas()->GetFont()->GetColor(), clNavy);
    EXPECT_EQ(session.Backend().Find(form->NativeWindow())->Title(), "Press here");

    forms::Modifiers ctrl;
    ctrl.ctrl = true;
    // The click is handed over before Run and looked for only after Run has returned, so the test
    // does not depend on which of the two delivers it.
    session.Backend().Click(*form->NativeWindow(), 17, 23, forms::PointerButton::Right, ctrl);
    Application->Run();

    ASSERT_EQ(form->presses.size(), 1u);
    EXPECT_EQ(form->presses[0].sender, form);
    EXPECT_EQ(form->presses[0].button, mbRight);
    // The pressed button is part of the shift state: only ctrl was set in the modifiers, yet
    // ssRight is expected too.
    EXPECT_EQ(form->presses[0].shift, (TShiftState{ssCtrl, ssRight}));
    EXPECT_EQ(form->presses[0].x, 17);
    EXPECT_EQ(form->presses[0].y, 23);
    press_window::Form1 = nullptr;
}

TEST(CreationHandler, ExceptionIsReportedAndTheWindowStands) {
    offscreen::TestPlatform session;
    button_window::failInFormCreate = true;
    testing::internal::CaptureStderr();
    Application->CreateForm(button_window::TForm1::Class(), button_window::Form1);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Reset before the first ASSERT, which would leave the test on failure and keep the flag set
    // for later tests.
    button_window::failInFormCreate = false;

    ASSERT_NE(button_window::Form1, nullptr);
    // The handler was entered once and is not tried again after its exception.
    EXPECT_EQ(button_window::Form1->creations, 1);
    EXPECT_EQ(button_window::Form1->GetComponentCount(), 3);
    // Compares all of the captured output, so exactly one line may be written. The prefix is the
    // program's name without its directory, taken from the C library and not from a fixed text.
    EXPECT_EQ(errors, std::string(program_invocation_short_name) + ": FormCreate gave up\n");
    button_window::Form1 = nullptr;
}

} // namespace
