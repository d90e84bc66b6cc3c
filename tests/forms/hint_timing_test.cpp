// When a hint shows and hides on the offscreen platform, and what becomes of
// it when its control goes.

#include "hint_fixture.h"

#include <ostream>
#include <string>

namespace {

using namespace forms_test;

// Steps the clock to one millisecond before the pause and then over it, so both a hint too early
// and one too late fail.
TEST_F(Hints, ShowsOnlyOnceThePointerRestedTheFullPause) {
    MoveTo(kOnButton);
    Backend().Wait(forms::kHintPauseMs - 1);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "not before the pause";

    // By now kHintPauseMs - 1 has passed. Without a fresh start the rest would end one millisecond
    // from here, well inside the wait that follows.
    MoveTo(POINT{kOnButton.x + 5, kOnButton.y}); // a move starts the rest again
    Backend().Wait(forms::kHintPauseMs - 1);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
    Backend().Wait(1);
    Run();
    EXPECT_NE(ShownPopup(), nullptr);
}

// A move inside the control leaves the popup up; the hide pause then takes it down and leaves no
// timer behind.
TEST_F(Hints, StaysWhileThePointerMovesOverItsControlUntilTheHidePause) {
    RestOnButton();
    MoveTo(POINT{kOnButton.x + 10, kOnButton.y + 2});
    Backend().Wait(forms::kHintHidePauseMs - 1);
    Run();
    EXPECT_NE(ShownPopup(), nullptr);
    Backend().Wait(1);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "gone after the hide pause";
    EXPECT_EQ(Backend().ActiveTimers(), 0u);

    // The pointer still lies on the button, but time alone must not bring the hint back.
    // RestOnButton below sends a move, and that starts the rest.
    Backend().Wait(5000);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "a pointer that does not move starts no new rest";
    RestOnButton();
    EXPECT_NE(ShownPopup(), nullptr) << "a new rest starts the cycle again";
}

struct HideCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture; they get the backend
    // and the form's window as arguments and use namespace constants for the points.
    void (*act)(offscreen::OffscreenBackend&, const forms::BackendWindow&);
};

void PrintTo(const HideCase& c, std::ostream* out) {
    *out << c.name;
}

class HintHides : public Hints, public testing::WithParamInterface<HideCase> {};

// Each act must take the popup away without the clock moving. The wait of four pauses then shows
// that the act itself did not start another rest, although after a press or a key the pointer is
// still on the button.
TEST_P(HintHides, AtOnceAndShowsAgainOnlyAfterANewRest) {
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);

    GetParam().act(Backend(), Window());
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
    Backend().Wait(forms::kHintPauseMs * 4);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "no hint without a new rest on the control";

    RestOnButton();
    EXPECT_NE(ShownPopup(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintHides,
    testing::Values(HideCase{"PointerLeaves",
                             [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                 b.Move(w, kOnForm.x, kOnForm.y);
                             }},
                    HideCase{"LeftPressOnTheControl",
                             [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                 b.Click(w, kOnButton.x, kOnButton.y);
                             }},
                    HideCase{"RightPressOnTheControl",
                             [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                 b.Click(w, kOnButton.x, kOnButton.y, forms::PointerButton::Right);
                             }},
                    HideCase{"Key",
                             [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                 b.Key(w, forms::Key::Other);
                             }},
                    HideCase{"TheFormStopsBeingActive",
                             [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                 // Activated first, so that the second call is a real loss of
                                 // activation.
                                 b.Activate(w, true);
                                 b.Activate(w, false);
                             }}),
    [](const testing::TestParamInfo<HideCase>& param) { return std::string(param.param.name); });

// Two halves: gaining activation while a hint shows changes nothing, and losing it during a rest
// ends that rest. HintHides covers the loss while a hint shows.
TEST_F(Hints, BecomingActiveLeavesTheHintAndLosingActivationEndsTheRest) {
    RestOnButton();
    Backend().Activate(Window(), true);
    Run();
    EXPECT_NE(ShownPopup(), nullptr) << "only the loss of activation takes the hint";

    // Off the button and back on, to drop the hint of the first half and start a new rest.
    MoveTo(kOnForm);
    Run();
    MoveTo(kOnButton);
    Backend().Wait(forms::kHintPauseMs - 1);
    Run();
    // One millisecond before the hint is due. The full pause after it would have shown the popup
    // had the rest gone on.
    Backend().Activate(Window(), false);
    Backend().Wait(forms::kHintPauseMs);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "a rest that ran when the form lost activation";
}

// The move would start a rest if no button were down; with one held, even two pauses bring no
// hint. After the release a rest works as usual.
TEST_F(Hints, NoRestWhileAButtonIsHeld) {
    Backend().Press(Window(), kOnButton.x, kOnButton.y);
    Backend().Move(Window(), kOnButton.x + 3, kOnButton.y);
    Backend().Wait(forms::kHintPauseMs * 2);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
    Backend().Release(Window(), kOnButton.x + 3, kOnButton.y);
    RestOnButton();
    EXPECT_NE(ShownPopup(), nullptr);
}

// The second button starts at x 75, where the first one ends, so no free form area lies between
// them. Its hint has three lines against the first one's two, which lets the band count tell whose
// hint shows.
TEST_F(Hints, MovingStraightToAnotherHintedControlRestsAgain) {
    AddButton("Button2", RECT{75, 10, 140, 34}, "Zweiter\rHint\rHier");
    Run();
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);

    MoveTo(POINT{100, 20});
    Run();
    EXPECT_EQ(ShownPopup(), nullptr) << "the first hint goes with the pointer";
    Backend().Wait(forms::kHintPauseMs);
    Run();
    const offscreen::OffscreenWindow* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(InkBands(*popup).size(), 3u) << "the second control's hint";
}

// --- Controls that go ---------------------------------------------------------

TEST_F(Hints, AControlThatEndsWhileItsHintShowsTakesTheHintAlong) {
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);
    // There is no Run before the checks: the popup and its timer must be gone by the time the
    // destructor returns, or the timer could later reach a control that no longer exists. The
    // fixture's button pointer dangles from here on, so nothing after this may use it.
    delete button;
    EXPECT_EQ(ShownPopup(), nullptr);
    EXPECT_EQ(Backend().ActiveTimers(), 0u);
    Backend().Wait(forms::kHintHidePauseMs * 2);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
}

TEST_F(Hints, AControlThatEndsDuringTheRestShowsNothing) {
    MoveTo(kOnButton);
    Run();
    // Makes sure that a rest really is running before the button goes; otherwise the zero below
    // would prove nothing.
    ASSERT_EQ(Backend().ActiveTimers(), 1u) << "the rest runs";
    delete button;
    EXPECT_EQ(Backend().ActiveTimers(), 0u);
    Backend().Wait(forms::kHintPauseMs * 2);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
}

// Hiding works at once, without a Run. The control comes back and rests again in between, so that
// the second half starts with a hint showing and tests the parent's hiding alone.
TEST_F(Hints, AHiddenControlTakesItsHintAlong) {
    RestOnButton();
    button->Hide();
    EXPECT_EQ(ShownPopup(), nullptr);
    button->Show();
    RestOnButton();
    EXPECT_NE(ShownPopup(), nullptr);
    form->Hide(); // the form the control is in
    EXPECT_EQ(ShownPopup(), nullptr);
}

// CancelHint also stops the hide timer, and does both before it returns.
TEST_F(Hints, CancelHintHidesIt) {
    RestOnButton();
    Application->CancelHint();
    EXPECT_EQ(ShownPopup(), nullptr);
    EXPECT_EQ(Backend().ActiveTimers(), 0u);
}

TEST_F(Hints, TheApplicationCanEndWhileAHintShows) {
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);
    // The form and its button are gone after this call, so the test can check no more; coming
    // through the teardown without a crash is the result.
    forms::ResetApplication(); // the forms, the hint and the backend go, in that order
    SUCCEED();
}

} // namespace
