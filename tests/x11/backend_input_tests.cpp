// Input as a user gives it, through XTEST on the test's private server.
#include "backend_test_fixture.h"

#include <algorithm>
#include <iterator>

namespace x11test {
namespace {

using forms::Key;
using forms::PointerButton;
using Kind = forms::WindowParams::Kind;

// The clicks are all injected before the loop runs, so the records are matched to the cases by
// index. The outer size of 300 x 200 leaves a client area of 284 x 161 inside the default frame,
// so each point, the farthest right being x = 200, must stay within that.
TEST_F(X11BackendTest, PressesCarryButtonModifiersAndClientCoordinates) {
    struct Case {
        MouseButton button;
        Held held;
        int x, y;
        PointerButton expected;
    };
    const Case cases[] = {
        {MouseButton::Left, {}, 10, 20, PointerButton::Left},
        {MouseButton::Middle, {.shift = true}, 0, 0, PointerButton::Middle},
        {MouseButton::Right, {.ctrl = true}, 150, 90, PointerButton::Right},
        {MouseButton::Left, {.shift = true, .ctrl = true}, 200, 5, PointerButton::Left},
    };
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const xcb_window_t xwindow = XWindowOf();
    for (const Case& c : cases) {
        x_->Click(xwindow, c.x, c.y, c.button, c.held);
    }
    // A release follows its press, so once the last release is in, the presses are in too and can
    // be counted without another wait.
    ASSERT_TRUE(RunUntil([&] { return listener.released.size() == std::size(cases); }));

    ASSERT_EQ(listener.pressed.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("press " + std::to_string(i));
        const forms::PointerEvent& press = listener.pressed[i];
        const forms::PointerEvent& release = listener.released[i];
        EXPECT_EQ(press.button, cases[i].expected);
        EXPECT_EQ(press.x, cases[i].x);
        EXPECT_EQ(press.y, cases[i].y);
        EXPECT_EQ(press.modifiers.shift, cases[i].held.shift);
        EXPECT_EQ(press.modifiers.ctrl, cases[i].held.ctrl);
        EXPECT_FALSE(press.modifiers.alt);
        // The state is the one before the event: a release still holds its button.
        EXPECT_FALSE(press.modifiers.leftButton || press.modifiers.middleButton ||
                     press.modifiers.rightButton);
        EXPECT_EQ(release.button, cases[i].expected);
        // In case 0 the left press reports no button held, while its release reports the left one,
        // because the release is what lets it go.
        EXPECT_EQ(release.modifiers.leftButton, cases[i].expected == PointerButton::Left);
        EXPECT_EQ(release.modifiers.middleButton, cases[i].expected == PointerButton::Middle);
        EXPECT_EQ(release.modifiers.rightButton, cases[i].expected == PointerButton::Right);
        EXPECT_GE(release.timeMs, press.timeMs);
        // Times may be equal, since two events can fall in the same millisecond, but they must not
        // run backwards from one click to the next.
        if (i > 0) {
            EXPECT_GE(press.timeMs, listener.pressed[i - 1].timeMs);
        }
    }
}

TEST_F(X11BackendTest, WheelAndExtraButtonsAreOther) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const xcb_window_t xwindow = XWindowOf();
    for (std::uint8_t button : {4, 5, 6, 7, 8}) {
        x_->ClickRawButton(xwindow, 30, 40, button);
    }
    // The 5 is the length of the button list above and has to change with it.
    ASSERT_TRUE(RunUntil([&] { return listener.pressed.size() == 5; }));
    for (const auto& press : listener.pressed) {
        EXPECT_EQ(press.button, PointerButton::Other);
    }
}

TEST_F(X11BackendTest, PointerEntersMovesAndLeaves) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const WindowGeometry client = x_->Geometry(XWindowOf());
    // Parks the pointer above and to the left of the window at (100, 100), so that the next move
    // really crosses into it. The counts are cleared after Settle, or an enter or leave caused by
    // the pointer's first position would be counted too.
    x_->MovePointer(10, 10);
    Settle();
    listener.entered = listener.left = 0;
    listener.moved.clear();

    x_->MovePointer(client.x + 40, client.y + 50);
    ASSERT_TRUE(RunUntil([&] { return listener.entered == 1 && !listener.moved.empty(); }));
    EXPECT_EQ(listener.moved.back().x, 40);
    EXPECT_EQ(listener.moved.back().y, 50);
    // The listener gets client coordinates, the backend answers in screen coordinates. With the
    // client area at (108, 131) the move to (40, 50) inside it reads as (148, 181) on the screen.
    EXPECT_EQ(backend_->PointerOnScreen().x, client.x + 40);
    EXPECT_EQ(backend_->PointerOnScreen().y, client.y + 50);

    x_->MovePointer(client.x + client.width + 20, client.y);
    ASSERT_TRUE(RunUntil([&] { return listener.left == 1; }));
}

TEST_F(X11BackendTest, AWindowThatDoesNotTrackThePointerHearsPressesAlone) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const xcb_window_t xwindow = XWindowOf();
    const WindowGeometry client = x_->Geometry(xwindow);
    // Starts outside, so that the move below would give an enter event if the pointer were still
    // tracked.
    x_->MovePointer(client.x + client.width + 20, client.y);
    window->SetTracksPointer(false);
    Settle(); // what came before the change is heard before the counts start
    listener.entered = listener.left = 0;
    listener.moved.clear();
    // The presses need no clearing: nothing has been clicked yet, so the wait for two presses
    // below counts just the two clicks.
    listener.released.clear();

    x_->MovePointer(client.x + 40, client.y + 50);
    x_->Click(xwindow, 60, 70, MouseButton::Left, {});
    x_->Click(xwindow, 80, 90, MouseButton::Right, {});
    // Events come in order: the first release and the moves were due before
    // the second press.
    ASSERT_TRUE(RunUntil([&] { return listener.pressed.size() == 2; }));
    EXPECT_TRUE(listener.released.empty());
    EXPECT_TRUE(listener.moved.empty());
    EXPECT_EQ(listener.entered, 0);

    window->SetTracksPointer(true);
    backend_->PointerOnScreen(); // a round trip: the server has the change
    x_->Click(xwindow, 60, 70, MouseButton::Left, {});
    // The list was cleared and then stayed empty, so the one release is that of the click made
    // after tracking was turned on again.
    ASSERT_TRUE(RunUntil([&] { return listener.released.size() == 1; }));
    EXPECT_FALSE(listener.moved.empty());
}

TEST_F(X11BackendTest, AHeldKeyRepeatsAsPressesWithOneReleaseAtTheEnd) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    x_->HoldKey(KeyName::Space, true);
    x_->Sync();
    // The server starts repeating after its delay (660 ms unless set).
    const std::uint64_t until = backend_->NowMs() + 1500;
    // RunUntil serves as a clock here: the condition comes true after 1500 ms, well before the
    // limit of 3 s. With a delay of 660 ms that leaves about 840 ms for repeats.
    RunUntil([&] { return backend_->NowMs() >= until; }, std::chrono::seconds(3));
    x_->HoldKey(KeyName::Space, false);
    ASSERT_TRUE(RunUntil([&] { return !listener.keysReleased.empty(); }));
    // Gives a surplus release time to arrive, as the wait above ends at the first one and the
    // count below must be exact.
    Settle();
    // One press is the key going down, so a second one proves that at least one repeat came.
    // Without it the check on releases would pass for nothing.
    EXPECT_GE(listener.keysPressed.size(), 2u) << "the server sent no repeats to look at";
    EXPECT_EQ(listener.keysReleased.size(), 1u) << "a repeat came as a release and a press";
}

TEST_F(X11BackendTest, DeleteWindowMessageAsksToClose) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    x_->SendDeleteWindow(XWindowOf());
    ASSERT_TRUE(RunUntil([&] { return listener.closeRequests == 1; }));
}

TEST_F(X11BackendTest, ListenerMayDestroyItsWindowFromAnEvent) {
    // The listener owns the window, so the reset destroys it while the backend is still inside its
    // call to the listener. After that call the backend must not use the window again.
    struct ClosingListener : RecordingListener {
        std::unique_ptr<forms::BackendWindow> window;
        void CloseRequested() override {
            RecordingListener::CloseRequested();
            window.reset();
        }
    } listener;
    listener.window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const xcb_window_t xwindow = XWindowOf();
    // Events that are still queued for the window when it goes are dropped.
    x_->SendDeleteWindow(xwindow);
    // The click and the second close message are queued behind the first one, which destroys the
    // window. If the second were still delivered, closeRequests would reach 2.
    x_->Click(xwindow, 10, 10);
    x_->SendDeleteWindow(xwindow);
    ASSERT_TRUE(RunUntil([&] { return !listener.window; }));
    // The wait above ends as soon as the window is gone. The loop has to run on for the queued
    // events to be read before the count is checked.
    Settle();
    EXPECT_EQ(listener.closeRequests, 1);
}

} // namespace
} // namespace x11test
