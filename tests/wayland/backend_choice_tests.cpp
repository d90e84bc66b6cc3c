// The choice of window system at start, from the environment.

#include "forms/backend.h"
#include "startup/backend_choice.h"

#include <gtest/gtest.h>

namespace {

using startup::BackendKind;

// One input pair for ChooseBackend, forced and reachable, with the result it must give, kind and
// isForced.
struct ChoiceCase {
    const char* forced; // SWIVLET_BACKEND; null when unset
    bool reachable;
    BackendKind kind;
    bool isForced;
};

// A null forced must not be streamed as a C string, so it prints as "(unset)".
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << "SWIVLET_BACKEND=" << (c.forced ? c.forced : "(unset)")
        << (c.reachable ? " with a compositor" : " without a compositor");
}

class BackendChoiceTest : public testing::TestWithParam<ChoiceCase> {};

// The value and the reachability are passed as arguments, so the cases need neither a changed
// environment nor a running compositor.
TEST_P(BackendChoiceTest, FollowsTheVariableElseAReachableCompositor) {
    const ChoiceCase& c = GetParam();
    const startup::BackendChoice choice = startup::ChooseBackend(c.forced, c.reachable);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.forced, c.isForced);
}

// A named backend wins over reachability: "x11" is taken although a compositor is there, and
// "wayland" although none is.
INSTANTIATE_TEST_SUITE_P(Cases, BackendChoiceTest,
                         testing::Values(ChoiceCase{nullptr, true, BackendKind::Wayland, false},
                                         ChoiceCase{nullptr, false, BackendKind::X11, false},
                                         ChoiceCase{"", true, BackendKind::Wayland, false},
                                         ChoiceCase{"x11", true, BackendKind::X11, true},
                                         ChoiceCase{"wayland", false, BackendKind::Wayland, true}));

// Names match exactly: a capital letter, a shortened name or a trailing space is refused with an
// exception, not replaced by a default.
TEST(BackendChoice, RefusesANameOfNoBackend) {
    for (const char* value : {"Wayland", "x", "quartz", "wayland "}) {
        EXPECT_THROW(startup::ChooseBackend(value, true), forms::BackendError) << value;
    }
}

// Without a display name wayland-0 is used, a plain name is joined to the runtime folder, and an
// absolute path needs no folder.
TEST(WaylandSocketPath, IsFoundAsTheClientLibraryFindsIt) {
    EXPECT_EQ(startup::WaylandSocketPath(nullptr, "/run/user/1"), "/run/user/1/wayland-0");
    EXPECT_EQ(startup::WaylandSocketPath("w-3", "/run/user/1"), "/run/user/1/w-3");
    EXPECT_EQ(startup::WaylandSocketPath("/tmp/sock", nullptr), "/tmp/sock");
    EXPECT_EQ(startup::WaylandSocketPath("w-3", nullptr), std::nullopt);
    EXPECT_EQ(startup::WaylandSocketPath(nullptr, ""), std::nullopt);
}

} // namespace
