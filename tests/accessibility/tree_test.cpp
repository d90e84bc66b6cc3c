// The accessibility tree on the offscreen platform, without a bus: what the
// ATK objects say about the controls, what they signal, and the click action.

#include "accessibility/glib_loop_source.h"
#include "accessibility/tree.h"
#include "form_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using forms::Key;

// Hangs an accessibility::Tree on a form as the Application's control observer and reads it back
// through plain ATK calls. AccessibilityTree has a form with two buttons, DrawingAreaTree a bare
// one that announces text when pressed. Application owns the tree, so both fixtures keep only a
// raw pointer to it. Input goes in through Backend(), and Run() lets the loop handle it before a
// test looks; recorded signals show what a listener would have been told, and in what order.
struct Signal {
    std::string what;
    int index;
};

class AccessibilityTree : public forms_test::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        form->SetCaption("Form1");
        form->SetShowHint(true);
        // The carriage return in the hint is there to be converted: the tests expect it as a line
        // feed in descriptions and tooltip names. The second button has no hint, for the opposite
        // case.
        first = AddButton("Button1", RECT{10, 10, 75, 34}, "Dies ist ein \rzweizeiliger Hint");
        second = AddButton("Button2", RECT{10, 50, 75, 74});
        first->OnClick = [this](TObject*) { ++clicks; };
        auto owned = std::make_unique<accessibility::Tree>(*Application, "Test");
        // Taken before the move below, after which owned is empty.
        tree = owned.get();
        Application->SetControlObserver(std::move(owned));
        // Lets the backend's loop serve the GLib main context too, so Run() also gets through work
        // queued there.
        Backend().AddLoopSource(source);
        Run();
    }
    // The source is a member of this fixture and dies before the base class does, so it leaves the
    // loop while it still exists.
    void TearDown() override { Backend().RemoveLoopSource(source); }

    AtkObject* ObjectOf(TWinControl& control) { return tree->NodeFor(control).Object(); }
    AtkObject* Root() { return tree->Root().Object(); }
    AtkObject* Frame() { return ObjectOf(*form); }

    static std::vector<std::string> ChildNames(AtkObject* object) {
        std::vector<std::string> names;
        for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
            // ATK hands out a new reference here, which has to be given back; the name is copied
            // into the vector first, since it belongs to the child.
            AtkObject* child = atk_object_ref_accessible_child(object, i);
            names.emplace_back(atk_object_get_name(child));
            g_object_unref(child);
        }
        return names;
    }
    static bool Has(AtkObject* object, AtkStateType state) {
        // The state set also comes with a reference of its own, so it is released once the answer
        // is read.
        AtkStateSet* states = atk_object_ref_state_set(object);
        const bool has = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return has;
    }
    // Records children-changed signals of object.
    void Watch(AtkObject* object) {
        // Connected without a detail, so additions and removals both arrive and are recorded
        // alike, in order. The plus turns the lambda into a plain function pointer, as G_CALLBACK
        // needs; it can capture nothing, so the test travels as the user data.
        g_signal_connect(object, "children-changed",
                         G_CALLBACK(+[](AtkObject*, guint index, gpointer, gpointer self) {
                             auto* test = static_cast<AccessibilityTree*>(self);
                             test->signals.push_back({"children-changed", static_cast<int>(index)});
                         }),
                         this);
    }

    accessibility::GlibLoopSource source{g_main_context_default()};
    accessibility::Tree* tree = nullptr;
    TButton* first = nullptr;
    TButton* second = nullptr;
    int clicks = 0;
    std::vector<Signal> signals;
};

TEST_F(AccessibilityTree, TheFrameHoldsItsButtonsInTabOrder) {
    EXPECT_EQ(ChildNames(Root()), (std::vector<std::string>{"Form1"}));
    EXPECT_EQ(atk_object_get_role(Frame()), ATK_ROLE_FRAME);
    EXPECT_EQ(ChildNames(Frame()), (std::vector<std::string>{"Button1", "Button2"}));
    // Puts Button2 first and so moves Button1 from index 0 to 1. No Run() follows: the tree has to
    // give the new order as soon as it is asked.
    second->SetTabOrder(0);
    EXPECT_EQ(ChildNames(Frame()), (std::vector<std::string>{"Button2", "Button1"}));
    EXPECT_EQ(atk_object_get_index_in_parent(ObjectOf(*first)), 1);
    EXPECT_EQ(atk_object_get_parent(ObjectOf(*first)), Frame());
    EXPECT_STREQ(atk_object_get_description(ObjectOf(*first)), "Dies ist ein\nzweizeiliger Hint");
    // Without a hint the description is null, not an empty string.
    EXPECT_EQ(atk_object_get_description(ObjectOf(*second)), nullptr);
}

TEST_F(AccessibilityTree, AGoneButtonIsRemovedAndItsObjectDefunct) {
    Watch(Frame());
    AtkObject* gone = ObjectOf(*second);
    // Our own reference keeps the object valid after its control is gone, so that the checks below
    // can still question it.
    g_object_ref(gone);
    delete second;
    EXPECT_EQ(ChildNames(Frame()), (std::vector<std::string>{"Button1"}));
    // Exactly one signal, and it has come by the time delete returns, with no Run() needed. Its
    // index is 1, the place the button held before it went.
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].index, 1);
    EXPECT_TRUE(Has(gone, ATK_STATE_DEFUNCT));
    EXPECT_EQ(atk_object_get_parent(gone), nullptr);
    EXPECT_EQ(atk_object_get_n_accessible_children(gone), 0);
    g_object_unref(gone);
}

TEST_F(AccessibilityTree, ClickDoesWhatSpaceDoes) {
    AtkAction* action = ATK_ACTION(ObjectOf(*first));
    ASSERT_EQ(atk_action_get_n_actions(action), 1);
    EXPECT_STREQ(atk_action_get_name(action, 0), "click");
    ASSERT_TRUE(atk_action_do_action(action, 0));
    // do_action only queues the click, so the caller has its answer before any handler runs; the
    // count rises in the Run() that follows.
    EXPECT_EQ(clicks, 0) << "the click runs from the loop, after the request";
    Run();
    EXPECT_EQ(clicks, 1);
    Backend().Key(Window(), Key::Space);
    Run();
    EXPECT_EQ(clicks, 2);
    first->SetEnabled(false);
    // The result is left unchecked, as only the missing click matters: the count must still be 2
    // after the loop has run.
    atk_action_do_action(action, 0);
    Run();
    EXPECT_EQ(clicks, 2) << "a disabled button was clicked";
    // There is one action, at index 0, so index 1 must be refused.
    EXPECT_FALSE(atk_action_do_action(action, 1));
}

TEST_F(AccessibilityTree, FocusFollowsTabAndTheHintIsAToolTipWhileItShows) {
    EXPECT_TRUE(Has(ObjectOf(*first), ATK_STATE_FOCUSED));
    Backend().Key(Window(), Key::Tab);
    Run();
    EXPECT_FALSE(Has(ObjectOf(*first), ATK_STATE_FOCUSED));
    EXPECT_TRUE(Has(ObjectOf(*second), ATK_STATE_FOCUSED));

    // Watched only from here on, so the signals counted at the end come from the hint alone. The
    // tooltip is a child of the root, beside the form.
    Watch(Root());
    // The point (30, 20) lies within the first button, which spans 10 to 75 across and 10 to 34
    // down. The hint shows only after the pointer has rested for the pause.
    Backend().Move(Window(), 30, 20);
    Backend().Wait(forms::kHintPauseMs);
    Run();
    ASSERT_EQ(atk_object_get_n_accessible_children(Root()), 2);
    // The form is child 0, so the tip is child 1. The reference is kept past the hint's end to see
    // the object turn defunct.
    AtkObject* tip = atk_object_ref_accessible_child(Root(), 1);
    EXPECT_EQ(atk_object_get_role(tip), ATK_ROLE_TOOL_TIP);
    EXPECT_STREQ(atk_object_get_name(tip), "Dies ist ein\nzweizeiliger Hint");
    // Right of and below both buttons, which end at 75 across and 74 down, so no control with a
    // hint is under the pointer.
    Backend().Move(Window(), 150, 80);
    Run();
    EXPECT_EQ(atk_object_get_n_accessible_children(Root()), 1);
    EXPECT_TRUE(Has(tip, ATK_STATE_DEFUNCT));
    g_object_unref(tip);
    // The tip came in at index 1 and left from index 1, so both signals carry the same number.
    ASSERT_EQ(signals.size(), 2u) << "one added, one removed";
    EXPECT_EQ(signals[0].index, 1);
    EXPECT_EQ(signals[1].index, 1);
}

} // namespace

namespace {

// A form with no controls, as a drawing program has: its client area is a
// drawing area, and what a press draws is announced beneath it. Every
// state-change signal of any object is recorded.
class DrawingAreaTree : public forms_test::FormFixture {
protected:
    // The object is held without a reference: it serves for comparing identity and must not be
    // used once the object may be gone.
    struct StateSignal {
        AtkObject* object;
        std::string state;
        bool value;
    };

    void SetUp() override {
        FormFixture::SetUp();
        form->SetCaption("Zeichnen");
        // Reads nextText at the moment of the press, so a test sets it before calling Press().
        form->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
            form->AnnounceDrawnText(nextText);
        };
        auto owned = std::make_unique<accessibility::Tree>(*Application, "Test");
        tree = owned.get();
        Application->SetControlObserver(std::move(owned));
        Backend().AddLoopSource(source);
        // An emission hook hears the signal from every ATK object, even one created later such as
        // the notification, whereas g_signal_connect needs an object that already exists. The
        // detail 0 lets all states through.
        hook = g_signal_add_emission_hook(g_signal_lookup("state-change", ATK_TYPE_OBJECT), 0,
                                          RecordStateChange, this, nullptr);
        Run();
    }
    void TearDown() override {
        // The hook belongs to the signal, not to this fixture, and holds a pointer to it; left in
        // place it would write into a dead object during later tests.
        g_signal_remove_emission_hook(g_signal_lookup("state-change", ATK_TYPE_OBJECT), hook);
        Backend().RemoveLoopSource(source);
    }

    // The first value is the object that signals, followed by the signal's arguments: the state's
    // name and whether it is now set. Returning TRUE keeps the hook; FALSE would remove it after
    // one signal.
    static gboolean RecordStateChange(GSignalInvocationHint*, guint, const GValue* values,
                                      gpointer self) {
        auto* test = static_cast<DrawingAreaTree*>(self);
        test->states.push_back({ATK_OBJECT(g_value_get_object(&values[0])),
                                g_value_get_string(&values[1]),
                                g_value_get_boolean(&values[2]) != FALSE});
        return TRUE;
    }

    AtkObject* Frame() { return tree->NodeFor(*form).Object(); }
    // The frame's first child, held for the test's length.
    AtkObject* Area() {
        AtkObject* child = atk_object_ref_accessible_child(Frame(), 0);
        g_object_unref(child); // the tree keeps it
        return child;
    }
    static bool Has(AtkObject* object, AtkStateType state) {
        AtkStateSet* set = atk_object_ref_state_set(object);
        const bool has = atk_state_set_contains_state(set, state);
        g_object_unref(set);
        return has;
    }
    // Counts from the start of the test, so the expected numbers add up over its steps.
    int Count(AtkObject* object, const std::string& state, bool value) const {
        return static_cast<int>(std::ranges::count_if(states, [&](const StateSignal& s) {
            return s.object == object && s.state == state && s.value == value;
        }));
    }
    void Press() {
        Backend().Click(Window(), 20, 20);
        Run();
    }

    accessibility::GlibLoopSource source{g_main_context_default()};
    accessibility::Tree* tree = nullptr;
    gulong hook = 0;
    AnsiString nextText;
    std::vector<StateSignal> states;
};

TEST_F(DrawingAreaTree, TheAreaIsNamedDescribedAndFocusedWhileItsWindowIsActive) {
    ASSERT_EQ(atk_object_get_n_accessible_children(Frame()), 1);
    AtkObject* area = Area();
    EXPECT_EQ(atk_object_get_role(area), ATK_ROLE_DRAWING_AREA);
    EXPECT_STREQ(atk_object_get_name(area), "Zeichenfläche");
    EXPECT_STREQ(atk_object_get_description(area),
                 "Ein Mausklick zeichnet an seiner Stelle; was dabei geschrieben wird, wird "
                 "angesagt.");
    EXPECT_TRUE(Has(area, ATK_STATE_FOCUSABLE));

    struct Step {
        bool active;
        int reports; // focused reports of that value so far
    };
    // Each value is counted by itself: the first activation gives one report of true, the
    // deactivation one of false, and the second activation brings true to two. A repeated report
    // would fail the count even if the state itself were right.
    for (const auto [active, reports] : {Step{true, 1}, Step{false, 1}, Step{true, 2}}) {
        SCOPED_TRACE(active ? "activated" : "deactivated");
        Backend().Activate(Window(), active);
        Run();
        EXPECT_EQ(Has(area, ATK_STATE_FOCUSED), active);
        EXPECT_EQ(Count(area, "focused", active), reports);
    }
    EXPECT_TRUE(atk_component_grab_focus(ATK_COMPONENT(area)));

    // Where a press does nothing, the area says nothing of presses.
    form->OnMouseDown = nullptr;
    EXPECT_EQ(atk_object_get_description(area), nullptr);
}

TEST_F(DrawingAreaTree, EachDrawnTextShowsAnewAsTheAreasNotification) {
    AtkObject* area = Area();
    EXPECT_EQ(atk_object_get_n_accessible_children(area), 0) << "a notification before a press";
    int added = 0;
    // The detail "add" leaves removals out, so added counts only new children.
    g_signal_connect(area, "children-changed::add",
                     G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer count) {
                         ++*static_cast<int*>(count);
                     }),
                     &added);
    struct Drawn {
        AnsiString text; // in the user's code page, CP1252 here
        const char* heard;
    };
    // The same text twice must be heard twice.
    const Drawn presses[] = {{"81.2\xB0", "81.2°"}, {"81.2\xB0", "81.2°"}, {"0,0\xB0", "0,0°"}};
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        SCOPED_TRACE(i);
        nextText = presses[i].text;
        Press();
        ASSERT_EQ(atk_object_get_n_accessible_children(area), 1);
        AtkObject* note = atk_object_ref_accessible_child(area, 0);
        EXPECT_EQ(atk_object_get_role(note), ATK_ROLE_NOTIFICATION);
        EXPECT_STREQ(atk_object_get_name(note), presses[i].heard);
        EXPECT_EQ(atk_object_get_parent(note), area);
        EXPECT_TRUE(Has(note, ATK_STATE_SHOWING));
        // Count matches on the object, so reaching 1, 2 and 3 over the three presses proves both
        // that each press reports anew and that the same notification object is used throughout.
        EXPECT_EQ(Count(note, "showing", true), static_cast<int>(i) + 1);
        ASSERT_FALSE(states.empty());
        // The order matters here: the showing report must be the last state change of the press,
        // after any other.
        EXPECT_EQ(states.back().object, note) << "the last word is not that it shows";
        EXPECT_EQ(states.back().state, "showing");
        g_object_unref(note);
    }
    // Three presses but a single addition, since the notification stays a child and is only
    // renamed.
    EXPECT_EQ(added, 1) << "one notification, shown anew";
}

TEST_F(DrawingAreaTree, AnEmptyTextIsNotAnnounced) {
    nextText = "";
    Press();
    // With nothing announced so far, an empty text must not even create the notification.
    EXPECT_EQ(atk_object_get_n_accessible_children(Area()), 0);
    nextText = "1.0\xB0";
    Press();
    // Now a notification exists, and the empty text must leave its name alone and report nothing:
    // the showing count stays at 1.
    nextText = "";
    Press();
    AtkObject* note = atk_object_ref_accessible_child(Area(), 0);
    ASSERT_NE(note, nullptr);
    EXPECT_STREQ(atk_object_get_name(note), "1.0°") << "the last label was overwritten";
    EXPECT_EQ(Count(note, "showing", true), 1);
    g_object_unref(note);
}

TEST_F(DrawingAreaTree, AFormWithControlsHasNoAreaToAnnounceIn) {
    AddButton("Button1", RECT{10, 10, 75, 34});
    Run();
    // Taken after the button has been added and the loop has run, so signals from the new control
    // are not counted against the announcement.
    const std::size_t before = states.size();
    // Called directly and not through a press, so nothing but the announcement itself could cause
    // a signal.
    form->AnnounceDrawnText("12.5\xB0");
    Run();
    ASSERT_EQ(atk_object_get_n_accessible_children(Frame()), 1);
    AtkObject* button = atk_object_ref_accessible_child(Frame(), 0);
    EXPECT_EQ(atk_object_get_role(button), ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(atk_object_get_n_accessible_children(button), 0);
    g_object_unref(button);
    EXPECT_EQ(states.size(), before) << "a notification where no area shows";
}

} // namespace
