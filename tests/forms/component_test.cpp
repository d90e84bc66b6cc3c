/*
 * Checks the ownership tree of TComponent: a component registers with the owner passed to its
 * constructor, can be found there by index or name, and is destroyed with it. A logging subclass
 * appends its name to a vector shared by the test's components, so the order of destruction can be
 * compared as a list of names.
 */
#include "forms/button.h"
#include "forms/component.h"
#include "forms/control.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records its name in a log when it is destroyed.
class TLoggedComponent : public TComponent {
public:
    TLoggedComponent(TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner), log_(log) {
        SetName(name);
    }
    // GetName still works here because the TComponent part is destroyed only after this body has
    // run.
    ~TLoggedComponent() override { log_.push_back(GetName()); }

private:
    // Held by reference, so the vector must be declared before the owner whose destruction writes
    // to it.
    std::vector<std::string>& log_;
};

TEST(Component, OwnerListsComponentsInCreationOrder) {
    std::vector<std::string> log; // outlives the owner, which logs as it goes
    TComponent owner(nullptr);
    auto* a = new TLoggedComponent(&owner, "a", log);
    auto* b = new TLoggedComponent(&owner, "b", log);
    auto* c = new TLoggedComponent(&owner, "c", log);

    ASSERT_EQ(owner.GetComponentCount(), 3);
    EXPECT_EQ(owner.GetComponent(0), a);
    EXPECT_EQ(owner.GetComponent(1), b);
    EXPECT_EQ(owner.GetComponent(2), c);
    EXPECT_EQ(b->GetOwner(), &owner);
    EXPECT_EQ(owner.FindComponent("c"), c);
    EXPECT_EQ(owner.FindComponent("d"), nullptr);
}

TEST(Component, OwnerDestroysComponentsLastMadeFirst) {
    std::vector<std::string> log;
    {
        TComponent owner(nullptr);
        new TLoggedComponent(&owner, "a", log);
        auto* b = new TLoggedComponent(&owner, "b", log);
        // Owned by b, not by owner, so it goes during b's own destruction: after "b" is logged and
        // before owner reaches a.
        new TLoggedComponent(b, "b.child", log);
        new TLoggedComponent(&owner, "c", log);
    }
    // A destructor body runs before the components it owns go.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b", "b.child", "a"}));
}

TEST(Component, DestroyedComponentLeavesItsOwnersList) {
    std::vector<std::string> log; // outlives the owner, which logs as it goes
    TComponent owner(nullptr);
    auto* a = new TLoggedComponent(&owner, "a", log);
    auto* b = new TLoggedComponent(&owner, "b", log);
    // Deleting an owned component by hand is allowed because it leaves the list; otherwise owner
    // would delete it again at the end of the test.
    delete a;
    ASSERT_EQ(owner.GetComponentCount(), 1);
    EXPECT_EQ(owner.GetComponent(0), b);
}

TEST(Component, IndexOutsideTheListThrows) {
    TComponent owner(nullptr);
    new TComponent(&owner);
    // With one component only index 0 is valid, so -1 and 1 probe just outside each end.
    EXPECT_THROW(owner.GetComponent(-1), std::out_of_range);
    EXPECT_THROW(owner.GetComponent(1), std::out_of_range);
    EXPECT_NO_THROW(owner.GetComponent(0));
}

TEST(Component, ClassTestAgainstControl) {
    TComponent owner(nullptr);
    TComponent* plain = new TComponent(&owner);
    TComponent* control = new TControl(&owner);
    TComponent* button = new TButton(&owner); // no parent: no window, no backend

    EXPECT_EQ(dynamic_cast<TControl*>(plain), nullptr);
    EXPECT_NE(dynamic_cast<TControl*>(control), nullptr);
    EXPECT_NE(dynamic_cast<TControl*>(button), nullptr);
}

} // namespace
