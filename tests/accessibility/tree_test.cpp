// The accessibility tree on the offscreen platform, without a bus: what the
// ATK objects say about the controls, what they signal, and the click action.

#include "accessibility/glib_loop_source.h"
#include "accessibility/tree.h"
#include "form_fixture.h"

#include <string>
#include <vector>

namespace {

using forms::Key;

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
        first = AddButton("Button1", RECT{10, 10, 75, 34}, "Dies ist ein \rzweizeiliger Hint");
        second = AddButton("Button2", RECT{10, 50, 75, 74});
        first->OnClick = [this](TObject*) { ++clicks; };
        auto owned = std::make_unique<accessibility::Tree>(*Application, "Test");
        tree = owned.get();
        Application->SetControlObserver(std::move(owned));
        Backend().AddLoopSource(source);
        Run();
    }
    void TearDown() override { Backend().RemoveLoopSource(source); }

    AtkObject* ObjectOf(TWinControl& control) { return tree->NodeFor(control).Object(); }
    AtkObject* Root() { return tree->Root().Object(); }
    AtkObject* Frame() { return ObjectOf(*form); }

    static std::vector<std::string> ChildNames(AtkObject* object) {
        std::vector<std::string> names;
        for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
            AtkObject* child = atk_object_ref_accessible_child(object, i);
            names.emplace_back(atk_object_get_name(child));
            g_object_unref(child);
        }
        return names;
    }
    static bool Has(AtkObject* object, AtkStateType state) {
        AtkStateSet* states = atk_object_ref_state_set(object);
        const bool has = atk_state_set_contains_state(states, state);
        g_object_unref(states);
        return has;
    }
    // Records children-changed signals of object.
    void Watch(AtkObject* object) {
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
    second->SetTabOrder(0);
    EXPECT_EQ(ChildNames(Frame()), (std::vector<std::string>{"Button2", "Button1"}));
    EXPECT_EQ(atk_object_get_index_in_parent(ObjectOf(*first)), 1);
    EXPECT_EQ(atk_object_get_parent(ObjectOf(*first)), Frame());
    EXPECT_STREQ(atk_object_get_description(ObjectOf(*first)), "Dies ist ein\nzweizeiliger Hint");
    EXPECT_EQ(atk_object_get_description(ObjectOf(*second)), nullptr);
}

TEST_F(AccessibilityTree, AGoneButtonIsRemovedAndItsObjectDefunct) {
    Watch(Frame());
    AtkObject* gone = ObjectOf(*second);
    g_object_ref(gone);
    delete second;
    EXPECT_EQ(ChildNames(Frame()), (std::vector<std::string>{"Button1"}));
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
    EXPECT_EQ(clicks, 0) << "the click runs from the loop, after the request";
    Run();
    EXPECT_EQ(clicks, 1);
    Backend().Key(Window(), Key::Space);
    Run();
    EXPECT_EQ(clicks, 2);
    first->SetEnabled(false);
    atk_action_do_action(action, 0);
    Run();
    EXPECT_EQ(clicks, 2) << "a disabled button was clicked";
    EXPECT_FALSE(atk_action_do_action(action, 1));
}

TEST_F(AccessibilityTree, FocusFollowsTabAndTheHintIsAToolTipWhileItShows) {
    EXPECT_TRUE(Has(ObjectOf(*first), ATK_STATE_FOCUSED));
    Backend().Key(Window(), Key::Tab);
    Run();
    EXPECT_FALSE(Has(ObjectOf(*first), ATK_STATE_FOCUSED));
    EXPECT_TRUE(Has(ObjectOf(*second), ATK_STATE_FOCUSED));

    Watch(Root());
    Backend().Move(Window(), 30, 20);
    Backend().Wait(forms::kHintPauseMs);
    Run();
    ASSERT_EQ(atk_object_get_n_accessible_children(Root()), 2);
    AtkObject* tip = atk_object_ref_accessible_child(Root(), 1);
    EXPECT_EQ(atk_object_get_role(tip), ATK_ROLE_TOOL_TIP);
    EXPECT_STREQ(atk_object_get_name(tip), "Dies ist ein\nzweizeiliger Hint");
    Backend().Move(Window(), 150, 80);
    Run();
    EXPECT_EQ(atk_object_get_n_accessible_children(Root()), 1);
    EXPECT_TRUE(Has(tip, ATK_STATE_DEFUNCT));
    g_object_unref(tip);
    ASSERT_EQ(signals.size(), 2u) << "one added, one removed";
    EXPECT_EQ(signals[0].index, 1);
    EXPECT_EQ(signals[1].index, 1);
}

} // namespace
