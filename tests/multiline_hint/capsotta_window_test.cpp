// Capsotta's window module on the offscreen platform: what FormCreate leaves
// in the hints, and what it must leave alone.

#include "Capsotta1.h"
#include "offscreen/test_platform.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Clears the global form pointer after each test while the session is still alive, so that no test
// starts with a form from an earlier one.
class CapsottaWindow : public testing::Test {
protected:
    void TearDown() override { Form1 = nullptr; }
    offscreen::TestPlatform session;
};

// Run is not called here, so the converted hints checked below are the work of CreateForm alone.
TEST_F(CapsottaWindow, TheDesignHintsAreBrokenIntoLinesBeforeTheWindowShows) {
    Application->CreateForm(TForm1::Class(), Form1);
    ASSERT_NE(Form1, nullptr);
    // Fatal, because the lines below index components 0 to 2.
    ASSERT_EQ(Form1->GetComponentCount(), 3);
    EXPECT_EQ(Form1->GetComponent(0), Form1->Button1);
    EXPECT_EQ(Form1->GetComponent(1), Form1->Button2);
    EXPECT_EQ(Form1->GetComponent(2), Form1->Button3);

    EXPECT_EQ(Form1->Button1->GetHint(), "Dies ist ein \rzweizeiliger Hint");
    EXPECT_EQ(Form1->Button2->GetHint(), "");
    EXPECT_EQ(Form1->Button3->GetHint(), "Dies ist \rausch ein \rmehrzeiliger Hint");
    // FormCreate touches hints only.
    EXPECT_EQ(Form1->Button1->GetCaption(), "Button1");
    // Button3 does carry the caption "Button1" in the design, so this is not a slip for "Button3".
    EXPECT_EQ(Form1->Button3->GetCaption(), "Button1");
    EXPECT_EQ(Form1->GetHint(), "");
}

// MakeWindow yields a form without the design's buttons, so FormCreate is called by hand on
// components chosen here.
TEST_F(CapsottaWindow, FormCreateLeavesTheFormsOwnHintAndNonControlsAlone) {
    std::unique_ptr<TCustomForm> made = TForm1::Class().MakeWindow(Application);
    auto* form = dynamic_cast<TForm1*>(made.get());
    ASSERT_NE(form, nullptr);
    form->SetHint("the form@its hint");
    auto* component = new TComponent(form); // owned, not a control
    component->SetName("Helper@1");
    auto* marked = new TButton(form);
    // Markers at both ends and side by side: each of the four becomes its own carriage return, and
    // none are merged or trimmed.
    marked->SetHint("@a@@b@");
    auto* empty = new TButton(form);
    auto* plain = new TButton(form);
    plain->SetHint("no marker");

    form->FormCreate(form);

    EXPECT_EQ(form->GetHint(), "the form@its hint");
    EXPECT_EQ(component->GetName(), "Helper@1");
    EXPECT_EQ(marked->GetHint(), "\ra\r\rb\r");
    EXPECT_EQ(empty->GetHint(), "");
    EXPECT_EQ(plain->GetHint(), "no marker");
    // The Helper component and the three buttons, with nothing added or removed.
    EXPECT_EQ(form->GetComponentCount(), 4);
}

TEST_F(CapsottaWindow, FormCreateOnAFormThatOwnsNothingDoesNothing) {
    std::unique_ptr<TCustomForm> made = TForm1::Class().MakeWindow(Application);
    auto* form = dynamic_cast<TForm1*>(made.get());
    ASSERT_NE(form, nullptr);
    form->FormCreate(form);
    EXPECT_EQ(form->GetComponentCount(), 0);
}

} // namespace
