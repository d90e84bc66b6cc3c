/*
 * Checks how controls on a plain form depend on their parent: hint and font settings that follow
 * it until set, windows that exist only while placed, focus, clicks and the rules for reparenting.
 * The fixture creates the form on an offscreen platform, and input is queued on the backend and
 * handled when Application->Run() is called. Run returns once the queue is drained, so a test can
 * alternate between sending input and checking its effect.
 */
#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "offscreen/test_platform.h"
#include "plain_form_class.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

class Controls : public testing::Test {
protected:
    void SetUp() override { Application->CreateForm(forms_test::kPlainForm, form); }

    // The form is both owner and parent here. The owner settles lifetime, so tests need not delete
    // the button, while the parent settles where it is shown and what it inherits.
    TButton* AddButton(const char* name) {
        auto* button = new TButton(form);
        button->SetName(name);
        button->SetParent(form);
        return button;
    }
    offscreen::OffscreenBackend& Backend() { return session.Backend(); }

    // A member, so it is constructed before SetUp creates the form through Application.
    offscreen::TestPlatform session;
    TForm* form = nullptr;
};

enum class ChildSetting { None, ShowHintOn, ShowHintOff, OffThenFollow };

struct ShowHintCase {
    const char* name;
    bool parentShowHint;
    ChildSetting child;
    bool effective;
    bool childParentShowHint;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const ShowHintCase& c, std::ostream* out) {
    *out << c.name;
}

class EffectiveShowHint : public Controls, public testing::WithParamInterface<ShowHintCase> {};

TEST_P(EffectiveShowHint, FollowsTheParentUntilSetOwn) {
    const ShowHintCase& c = GetParam();
    TButton* button = AddButton("Button1");
    form->SetShowHint(c.parentShowHint);
    switch (c.child) {
    case ChildSetting::None:
        break;
    case ChildSetting::ShowHintOn:
        button->SetShowHint(true);
        break;
    case ChildSetting::ShowHintOff:
        button->SetShowHint(false);
        break;
    case ChildSetting::OffThenFollow:
        button->SetShowHint(false);
        // Following again discards the button's own false, so under a parent that is on the
        // effective value returns to true.
        button->SetParentShowHint(true);
        break;
    }
    EXPECT_EQ(button->GetShowHint(), c.effective);
    EXPECT_EQ(button->GetParentShowHint(), c.childParentShowHint);
}

// In each row the last two values are the expected effective ShowHint and ParentShowHint. In
// OwnOffUnderOn the parent is on and the button is set off, giving false, and the act of setting
// it also ends the following, giving false again.
INSTANTIATE_TEST_SUITE_P(
    Cases, EffectiveShowHint,
    testing::Values(ShowHintCase{"ParentOn", true, ChildSetting::None, true, true},
                    ShowHintCase{"ParentOff", false, ChildSetting::None, false, true},
                    ShowHintCase{"OwnOffUnderOn", true, ChildSetting::ShowHintOff, false, false},
                    ShowHintCase{"OwnOnUnderOff", false, ChildSetting::ShowHintOn, true, false},
                    ShowHintCase{"FollowsAgain", true, ChildSetting::OffThenFollow, true, true}),
    [](const testing::TestParamInfo<ShowHintCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(Controls, HintIsAPlainStore) {
    TButton* button = AddButton("Button1");
    Application->Run();
    const offscreen::OffscreenWindow& window = *Backend().Find(button->NativeWindow());
    // Read after Run has shown and painted the form, so that only a repaint caused by SetHint
    // could change the count.
    const int flushes = window.FlushCount();
    const std::string hint("Dies ist ein \rzwei\0zeiliger Hint", 31);

    button->SetHint(hint);

    EXPECT_EQ(button->GetHint(), hint);
    EXPECT_EQ(window.FlushCount(), flushes) << "nothing repainted";
    EXPECT_EQ(Backend().PendingEvents(), 0u) << "nothing notified";
}

TEST_F(Controls, DestroyedFocusedControlLeavesNoFocus) {
    TButton* button = AddButton("Button1");
    AddButton("Button2");
    Application->Run();
    button->SetFocus();
    ASSERT_EQ(form->GetActiveControl(), button);

    delete button;

    EXPECT_EQ(form->GetActiveControl(), nullptr);
    // The button must leave two lists, the form's controls as parent and its components as owner;
    // Button2 remains in both.
    EXPECT_EQ(form->GetControlCount(), 1);
    EXPECT_EQ(form->GetComponentCount(), 1);
    // Tab has to work from a state without focus, and must not touch the deleted button while it
    // looks for the next one.
    Backend().Key(*form->NativeWindow(), forms::Key::Tab);
    Application->Run();
    EXPECT_EQ(form->GetActiveControl()->GetName(), "Button2");
}

TEST_F(Controls, ButtonClicksOnReleaseOverItAndOnSpace) {
    TButton* button = AddButton("Button1");
    // Covers x 10 to 74 and y 10 to 33, so (20, 20) hits the button and (150, 80) hits only the
    // form.
    button->SetBounds(10, 10, 65, 24);
    int clicks = 0;
    button->OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, button);
        ++clicks;
    };
    Application->Run();
    const forms::BackendWindow& window = *form->NativeWindow();

    Backend().Click(window, 20, 20); // over the button
    Application->Run();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(button->Focused());

    Backend().Press(window, 20, 20);
    Backend().Release(window, 150, 80); // dragged off before release
    Application->Run();
    EXPECT_EQ(clicks, 1);

    // Space goes to the control with the focus, which the first click gave to the button.
    Backend().Key(window, forms::Key::Space);
    Application->Run();
    EXPECT_EQ(clicks, 2);
}

TEST_F(Controls, FontFollowsTheParentUntilChanged) {
    TButton* button = AddButton("Button1");
    form->GetFont()->SetName("Arial");
    EXPECT_EQ(button->GetFont()->GetName(), "Arial");
    EXPECT_TRUE(button->GetParentFont());

    // Changing one property of the button's font stops it following altogether. It keeps the
    // "Arial" it had taken from the form, so the later "System" does not reach it.
    button->GetFont()->SetHeight(-20);
    form->GetFont()->SetName("System");

    EXPECT_FALSE(button->GetParentFont());
    EXPECT_EQ(button->GetFont()->GetName(), "Arial");
    EXPECT_EQ(button->GetFont()->GetHeight(), -20);
}

TEST_F(Controls, ControlCannotBePlacedInsideItself) {
    TButton* outer = AddButton("Outer");
    auto* inner = new TButton(form);
    inner->SetParent(outer);
    EXPECT_THROW(outer->SetParent(outer), std::invalid_argument);
    // The form owns both buttons, but outer is already the parent of inner, so this would close a
    // loop in the parent chain. The refused calls must leave outer where it was, on the form.
    EXPECT_THROW(outer->SetParent(inner), std::invalid_argument);
    EXPECT_EQ(outer->GetParent(), form);
}

TEST_F(Controls, FormKeepsItsWindowWhenGivenAParent) {
    TForm* other = nullptr;
    Application->CreateForm(forms_test::kPlainForm, other);
    // Kept to compare by address: a window destroyed and made anew on either change of parent
    // would break whatever holds on to the old one.
    forms::BackendWindow* window = other->NativeWindow();
    other->SetParent(form);
    other->SetParent(nullptr);
    EXPECT_EQ(other->NativeWindow(), window);
}

TEST_F(Controls, ChildWindowComesAndGoesWithItsParent) {
    auto* button = new TButton(form);
    EXPECT_FALSE(button->HandleAllocated()) << "placed nowhere yet";
    button->SetParent(form);
    EXPECT_TRUE(button->HandleAllocated());
    // Counted while the button has its window, so removing the parent must leave exactly one
    // fewer.
    const std::size_t windows = Backend().Windows().size();
    button->SetParent(nullptr);
    EXPECT_FALSE(button->HandleAllocated());
    EXPECT_EQ(Backend().Windows().size(), windows - 1);
}

} // namespace
