// Keyboard focus and tab order on the offscreen platform.

#include "form_fixture.h"
#include "forms/control_observer.h"
#include "forms/custom_form.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using forms::Key;

forms::Modifiers Shift() {
    forms::Modifiers modifiers;
    modifiers.shift = true;
    return modifiers;
}

class Focus : public forms_test::FormFixture {
protected:
    // Where the buttons of the three-button window stand: the second highest
    // on the screen, the first and third below it; tab order as listed.
    void AddThreeButtons() {
        for (const auto& [name, bounds] : {std::pair{"Button1", RECT{23, 36, 88, 60}},
                                           std::pair{"Button2", RECT{45, 3, 110, 27}},
                                           std::pair{"Button3", RECT{23, 67, 88, 91}}}) {
            TButton* button = AddButton(name, bounds);
            // The size is read before push_back, so the orders are 0, 1 and 2 and match each
            // button's index in the vector.
            button->SetTabOrder(static_cast<int>(buttons.size()));
            buttons.push_back(button);
        }
    }
    // Gives a name even when nothing is focused, so tests compare strings and never dereference a
    // null control.
    std::string Focused() const {
        const TWinControl* active = form->GetActiveControl();
        return active ? active->GetName() : "none";
    }
    // Returns the focused name after each press. A key is only queued until Run handles it, so the
    // loop runs between presses to record every stop and not just the last.
    std::vector<std::string> TabThrough(int presses, forms::Modifiers modifiers = {}) {
        std::vector<std::string> seen;
        for (int i = 0; i < presses; ++i) {
            Backend().Key(Window(), Key::Tab, modifiers);
            Run();
            seen.push_back(Focused());
        }
        return seen;
    }

    // Not owned: the form deletes the buttons. The index is the order of creation, which
    // SetTabOrder does not change.
    std::vector<TButton*> buttons;
};

TEST_F(Focus, TabOrderNotPositionGivesTheOrderRoundBothWays) {
    AddThreeButtons();
    Run();
    EXPECT_EQ(Focused(), "Button1") << "the first in tab order has the focus once shown";
    EXPECT_TRUE(buttons[0]->Focused());
    EXPECT_EQ(TabThrough(3), (std::vector<std::string>{"Button2", "Button3", "Button1"}));
    // Starts on Button1, where the three forward presses ended, so the first step back wraps round
    // to Button3.
    EXPECT_EQ(TabThrough(3, Shift()), (std::vector<std::string>{"Button3", "Button2", "Button1"}));
}

TEST_F(Focus, TheFirstInTabOrderIsFocusedOnShowWhereverItWasMade) {
    AddThreeButtons();
    buttons[2]->SetTabOrder(0); // Button3, Button1, Button2
    Run();
    EXPECT_EQ(Focused(), "Button3");
    EXPECT_EQ(TabThrough(1), std::vector<std::string>{"Button1"});
}

TEST_F(Focus, SkipsControlsThatCannotTakeIt) {
    AddThreeButtons();
    TButton* fourth = AddButton("Button4", RECT{120, 40, 185, 64});
    // Each of the first three is ruled out for a different reason: disabled, hidden, or not a tab
    // stop. That leaves Button4 for both the initial focus and every Tab.
    buttons[0]->SetEnabled(false);
    buttons[1]->Hide();
    buttons[2]->SetTabStop(false);
    Run();
    EXPECT_EQ(Focused(), "Button4");
    EXPECT_EQ(TabThrough(2), (std::vector<std::string>{"Button4", "Button4"}));
    // Disabled while it holds the focus. Tab finds no other candidate, and the form goes on
    // reporting Button4 as its active control.
    fourth->SetEnabled(false);
    EXPECT_EQ(TabThrough(1), std::vector<std::string>{"Button4"}) << "nowhere else to go";
}

TEST_F(Focus, AFormWithNoFocusableControlHasNone) {
    AddButton("Button1", RECT{10, 10, 75, 34})->SetTabStop(false);
    Run();
    EXPECT_EQ(Focused(), "none");
    EXPECT_EQ(TabThrough(1), std::vector<std::string>{"none"});
}

TEST_F(Focus, ShowingAgainKeepsTheFocusWhereItWas) {
    AddThreeButtons();
    Run();
    // Uses the last button because the first would get the focus on show anyway, which would hide
    // a focus that was lost and chosen afresh.
    buttons[2]->SetFocus();
    form->Hide();
    form->Show();
    EXPECT_EQ(Focused(), "Button3");
}

struct TabOrderCase {
    const char* name;
    int button; // index of the one set
    int order;
    std::vector<int> orders; // TabOrder of each button afterwards
};

void PrintTo(const TabOrderCase& c, std::ostream* out) {
    *out << c.name;
}

class TabOrders : public Focus, public testing::WithParamInterface<TabOrderCase> {};

// Setting one order moves the button to that place and renumbers its siblings, so the three values
// remain 0, 1 and 2 without gaps or repeats.
TEST_P(TabOrders, StayAPermutation) {
    AddThreeButtons();
    const TabOrderCase& c = GetParam();
    buttons[static_cast<std::size_t>(c.button)]->SetTabOrder(c.order);
    std::vector<int> orders;
    for (const TButton* button : buttons) {
        orders.push_back(button->GetTabOrder());
    }
    EXPECT_EQ(orders, c.orders);
}

// The expected lists are by button, not by place. In DuplicateMovesTheOthersOn the third button
// goes to 0, so the first two shift from 0 and 1 to 1 and 2, giving {1, 2, 0}. An order of 99 or
// -1 puts the first button last at 2 and moves the others down, giving {2, 0, 1}.
INSTANTIATE_TEST_SUITE_P(Cases, TabOrders,
                         testing::Values(TabOrderCase{"Unchanged", 1, 1, {0, 1, 2}},
                                         TabOrderCase{"DuplicateMovesTheOthersOn", 2, 0, {1, 2, 0}},
                                         TabOrderCase{"Later", 0, 1, {1, 0, 2}},
                                         TabOrderCase{"PastTheEndGoesLast", 0, 99, {2, 0, 1}},
                                         TabOrderCase{"NegativeGoesLast", 0, -1, {2, 0, 1}}),
                         [](const testing::TestParamInfo<TabOrderCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(Focus, AControlWithoutAParentHasNoTabOrder) {
    auto* loose = new TButton(form);
    // Tab order is a place among the parent's children, so without a parent the 3 is not kept and
    // -1 is reported.
    loose->SetTabOrder(3);
    EXPECT_EQ(loose->GetTabOrder(), -1);
}

// An observer that hears every key before the program and takes those it is
// told to: a screen reader's commands.
class KeyWatcher final : public forms::ControlObserver {
public:
    struct Heard {
        Key key;
        bool pressed;
        std::uint32_t keysym;
    };
    explicit KeyWatcher(Key taken) : taken_(taken) {}
    // Records the event before deciding, so taken keys are logged as well. Returning true takes
    // the key away from the program.
    bool KeyArriving(TCustomForm&, const forms::KeyEvent& event, bool pressed) override {
        heard.push_back({event.key, pressed, event.keysym});
        return event.key == taken_;
    }
    std::vector<Heard> heard;

private:
    Key taken_;
};

// Each key reaches the observer pressed and released, before the program;
// the one it takes never reaches the program, the others do as before.
TEST_F(Focus, AKeyTheObserverTakesNeverReachesTheProgram) {
    struct Case {
        Key taken;
        Key pressed;
        std::uint32_t keysym;
        int clicks;          // Space and Return click the focused button
        const char* focused; // Tab moves the focus on
    };
    // No row presses Key::Other, so a watcher told to take it lets everything through, which gives
    // the baseline for Space and Tab. The third row takes Space but presses Return and still
    // expects a click: taking one key must not block another.
    const Case cases[] = {
        {Key::Other, Key::Space, 0x20, 1, "Button1"},
        {Key::Space, Key::Space, 0x20, 0, "Button1"},
        {Key::Space, Key::Return, 0xff0d, 1, "Button1"},
        {Key::Return, Key::Return, 0xff0d, 0, "Button1"},
        {Key::Other, Key::Tab, 0xff09, 0, "Button2"},
        {Key::Tab, Key::Tab, 0xff09, 0, "Button1"},
    };
    AddThreeButtons();
    int clicks = 0;
    buttons[0]->OnClick = [&](TObject*) { ++clicks; };
    Run();
    for (const Case& c : cases) {
        // Puts both keys of the row into any failure message, since the checks below are the same
        // lines for every row.
        SCOPED_TRACE(static_cast<int>(c.pressed) * 10 + static_cast<int>(c.taken));
        // The rows share one form, and a Tab that got through leaves the focus on Button2, so each
        // row starts again from Button1.
        buttons[0]->SetFocus();
        clicks = 0;
        auto owned = std::make_unique<KeyWatcher>(c.taken);
        // Taken before the move, which empties owned. The application then owns the watcher, so
        // this pointer is used only until the observer is replaced at the end of the row.
        KeyWatcher* watcher = owned.get();
        Application->SetControlObserver(std::move(owned));
        Backend().Key(Window(), c.pressed);
        Run();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(Focused(), c.focused);
        // One Key call sends a press and a release. Stopping here on any other count protects the
        // indexing below.
        ASSERT_EQ(watcher->heard.size(), 2u);
        EXPECT_TRUE(watcher->heard[0].pressed);
        EXPECT_FALSE(watcher->heard[1].pressed);
        for (const KeyWatcher::Heard& heard : watcher->heard) {
            EXPECT_EQ(heard.key, c.pressed);
            EXPECT_EQ(heard.keysym, c.keysym);
        }
        Application->SetControlObserver(nullptr);
    }
}

} // namespace
