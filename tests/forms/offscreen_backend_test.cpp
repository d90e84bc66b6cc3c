/*
 * Pins down how the offscreen platform behaves as a window system: surfaces, input routing, timers
 * and the event queue. Input calls and window changes put events into the queue, and Run delivers
 * them to the listeners; timers fire as Advance moves a clock that the tests control. The
 * listeners write into one shared log, so a test can compare the order across windows as well as
 * the content. Most tests that read the log first show their windows, call Run and clear it, to
 * get rid of the exposes.
 */
#include "offscreen/offscreen_backend.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using forms::PointerButton;
using forms::WindowParams;

// Writes what each window reports into one shared log.
class LogListener final : public forms::WindowListener {
public:
    // Keeps a reference to the log, which must outlive the listener.
    LogListener(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}

    void Exposed(const RECT& a) override {
        // Logs the size alone; where the exposed area lies does not show in the log.
        Log("expose " + std::to_string(a.right - a.left) + "x" + std::to_string(a.bottom - a.top));
    }
    void Resized(int w, int h) override {
        Log("resized " + std::to_string(w) + "x" + std::to_string(h));
    }
    void PointerPressed(const forms::PointerEvent& e) override { Log("press" + Where(e)); }
    void PointerReleased(const forms::PointerEvent& e) override { Log("release" + Where(e)); }
    void PointerMoved(int x, int y, const forms::Modifiers&) override {
        Log("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void PointerEntered() override { Log("enter"); }
    void PointerLeft() override { Log("leave"); }
    void KeyPressed(const forms::KeyEvent&) override { Log("key"); }
    void KeyReleased(const forms::KeyEvent&) override { Log("key up"); }
    void CloseRequested() override { Log("close"); }

private:
    // Gives the position in the window's own coordinates, the backend's time after the @, and
    // "+left" when the event's modifiers say that the left button is down.
    static std::string Where(const forms::PointerEvent& e) {
        return " " + std::to_string(e.x) + "," + std::to_string(e.y) + " @" +
               std::to_string(e.timeMs) + (e.modifiers.leftButton ? " +left" : "");
    }
    void Log(const std::string& entry) { log_.push_back(name_ + ": " + entry); }

    std::string name_;
    std::vector<std::string>& log_;
};

class Offscreen : public testing::Test {
protected:
    // The bounds include the frame, so RECT{0, 0, 216, 139} gives a 200x100 client area.
    std::unique_ptr<forms::BackendWindow> TopLevel(RECT bounds) {
        WindowParams params;
        params.bounds = bounds;
        params.titleUtf8 = "Top";
        return backend.CreateWindow(params, top);
    }
    // A child has no frame, and its bounds are in the parent's client coordinates: RECT{10, 10,
    // 60, 30} is 50x20 all through.
    std::unique_ptr<forms::BackendWindow> Child(forms::BackendWindow& parent, RECT bounds) {
        WindowParams params;
        params.kind = WindowParams::Kind::Child;
        params.parent = &parent;
        params.bounds = bounds;
        return backend.CreateWindow(params, child);
    }

    // Windows made in a test body go before these members do, so the backend and the listeners
    // outlive them. The log is declared before the listeners that write to it.
    offscreen::OffscreenBackend backend;
    std::vector<std::string> log;
    LogListener top{"top", log};
    LogListener child{"child", log};
};

// Its size is part of the backend contract suite.
TEST_F(Offscreen, NewWindowIsWhiteToTheEdgeOfItsClientAreaAndKeepsItsTitle) {
    auto window = TopLevel(RECT{100, 100, 100 + 435, 100 + 300});
    const SIZE client = window->ClientSize();
    // The client area is 435 - 16 by 300 - 39, or 419x261, so 418,260 is its last pixel and x 419
    // is already outside the surface.
    EXPECT_EQ(GetPixel(window->DC(), client.cx - 1, client.cy - 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(window->DC(), client.cx, 0), CLR_INVALID);
    EXPECT_EQ(backend.Find(window.get())->Title(), "Top");
}

TEST_F(Offscreen, ShowingExposesTheWindowAndTheChildrenShownInIt) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    auto inner = Child(*window, RECT{10, 10, 60, 30});
    // Showing the child first must queue nothing. Showing the parent later exposes both, the
    // parent before the child, so that the child paints last.
    inner->Show();
    EXPECT_EQ(backend.PendingEvents(), 0u) << "a child of a hidden window shows nothing";
    window->Show();
    backend.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"top: expose 200x100", "child: expose 50x20"}));
}

TEST_F(Offscreen, PixelAtShowsChildrenOverTheirParent) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    auto inner = Child(*window, RECT{10, 10, 60, 30});
    const RECT all{0, 0, 200, 100};
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(window->DC(), &all, red);
    // PixelAt reads the parent's surface even though the parent itself was not shown; the child
    // counts once it is shown.
    EXPECT_EQ(backend.PixelAt(*window, 15, 15), RGB(255, 0, 0)) << "child not shown";
    inner->Show();
    EXPECT_EQ(backend.PixelAt(*window, 15, 15), RGB(255, 255, 255));
    // The child covers x 10 to 59, so 60 is the first column that shows the parent again.
    EXPECT_EQ(backend.PixelAt(*window, 60, 15), RGB(255, 0, 0));
    DeleteObject(red);
}

// The press at 15,12 is 5,2 in the child. The child keeps the pointer until the release, which it
// gets as 90,80, outside its own 50x20; leave and enter come after that. Modifiers tell the state
// before the event, so the release carries "+left" and the press does not.
TEST_F(Offscreen, PressGoesToTheChildUnderThePointerAndTheReleaseFollowsIt) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    auto inner = Child(*window, RECT{10, 10, 60, 30});
    window->Show();
    inner->Show();
    backend.Run();
    log.clear();

    backend.Press(*window, 15, 12);
    backend.Wait(30);
    backend.Release(*window, 100, 90);
    backend.Press(*window, 100, 90);
    backend.Run();

    EXPECT_EQ(log, (std::vector<std::string>{"child: enter", "child: press 5,2 @0",
                                             "child: release 90,80 @30 +left", "child: leave",
                                             "top: enter", "top: press 100,90 @30"}));
}

// The old window's leave comes before the new window's enter, and the move follows in the new
// window's coordinates: 20,20 is 10,10 in the child.
TEST_F(Offscreen, MovingBetweenWindowsEntersAndLeaves) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    auto inner = Child(*window, RECT{10, 10, 60, 30});
    window->Show();
    inner->Show();
    backend.Run();
    log.clear();

    backend.Move(*window, 5, 5);
    backend.Move(*window, 20, 20);
    backend.Move(*window, 70, 20);
    backend.Run();

    EXPECT_EQ(log, (std::vector<std::string>{"top: enter", "top: move 5,5", "top: leave",
                                             "child: enter", "child: move 10,10", "child: leave",
                                             "top: enter", "top: move 70,20"}));
    // The window lies at 0,0 on the screen, so the frame's left and top are all that is added to
    // the client position.
    EXPECT_EQ(backend.PointerOnScreen().x, 70 + forms::kDefaultFrame.left);
    EXPECT_EQ(backend.PointerOnScreen().y, 20 + forms::kDefaultFrame.top);
}

TEST_F(Offscreen, KeysGoToTheTopLevelWindowTogetherOrAlone) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    auto inner = Child(*window, RECT{10, 10, 60, 30});
    window->Show();
    inner->Show();
    backend.Run();
    log.clear();
    // Keys sent to the child are reported by the top-level window. Key is a press and a release in
    // one; KeyDown and KeyUp let the click fall between the two.
    backend.Key(*inner, forms::Key::Space);
    backend.KeyDown(*inner, forms::Key::Space);
    backend.Click(*window, 15, 15);
    backend.KeyUp(*window, forms::Key::Space);
    backend.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"top: key", "top: key up", "top: key", "child: enter",
                                             "child: press 5,5 @0", "child: release 5,5 @0 +left",
                                             "top: key up"}));
}

// Timers that are due at the same time fire in the order they were started, hence 100 before 101.
// Each fires once, so none is left at the end.
TEST_F(Offscreen, TimersFireInDueOrderOnlyAsTheClockMoves) {
    std::vector<int> fired;
    backend.StartTimer(500, [&] { fired.push_back(500); });
    backend.StartTimer(100, [&] { fired.push_back(100); });
    const auto cancelled = backend.StartTimer(200, [&] { fired.push_back(200); });
    backend.StartTimer(100, [&] {
        fired.push_back(101);
        // Started at 100 and due at 150, inside the step to 499 that is still under way, so that
        // same Advance has to fire it.
        backend.StartTimer(50, [&] { fired.push_back(150); }); // falls due on the same step
    });
    backend.StopTimer(cancelled);

    backend.Advance(99);
    EXPECT_TRUE(fired.empty());
    // 99 + 400 is 499, one millisecond short of the last timer.
    backend.Advance(400);
    EXPECT_EQ(fired, (std::vector<int>{100, 101, 150}));
    EXPECT_EQ(backend.NowMs(), 499u);
    backend.Advance(1);
    EXPECT_EQ(fired, (std::vector<int>{100, 101, 150, 500}));
    EXPECT_EQ(backend.ActiveTimers(), 0u);
}

TEST_F(Offscreen, QuitEndsRunAndLeavesTheRestQueued) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    // Ends the loop from inside an event, as a program does when its main window closes.
    struct Quitter : forms::WindowListener {
        forms::Backend& backend;
        int closes = 0;
        explicit Quitter(forms::Backend& b) : backend(b) {}
        void CloseRequested() override {
            ++closes;
            backend.Quit();
        }
    } quitter(backend);
    WindowParams params;
    params.bounds = RECT{0, 0, 100, 100};
    auto quitting = backend.CreateWindow(params, quitter);

    backend.Close(*quitting);
    // Two closes are queued before Run. Quit in the first stops that Run with the second still
    // pending, and the next Run delivers it, so a Quit does not outlast the Run it ends.
    backend.Close(*quitting);
    backend.Run();
    EXPECT_EQ(quitter.closes, 1);
    EXPECT_EQ(backend.PendingEvents(), 1u);
    backend.Run();
    EXPECT_EQ(quitter.closes, 2);
}

// The events are queued while the window exists and delivered after it is gone. Run must drop
// them, or they would reach a window that was destroyed.
TEST_F(Offscreen, EventsForAWindowThatWentAwayAreDropped) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    backend.Click(*window, 10, 10);
    backend.Close(*window);
    window.reset();
    backend.Run();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(backend.Windows().empty());
}

TEST_F(Offscreen, ResizeMakesANewSurfaceAndReportsIt) {
    auto window = TopLevel(RECT{0, 0, 216, 139});
    window->Show();
    backend.Run();
    log.clear();
    // Kept to show that a resize replaces the DC; code that holds one across a resize has to fetch
    // it again.
    const HDC before = window->DC();

    backend.Resize(*window, 316, 239);
    backend.Run();
    EXPECT_NE(window->DC(), before);
    // The last pixel of the new 300x200 client area: the larger surface is white to its edge.
    EXPECT_EQ(GetPixel(window->DC(), 299, 199), RGB(255, 255, 255));
    EXPECT_EQ(log, (std::vector<std::string>{"top: resized 300x200"}));

    log.clear();
    // Both changes come before Run. They merge into one Resized, while each keeps its expose, and
    // all of them report the final width, 126 - 16 = 110, with nothing for the 100 in between.
    window->SetBounds(RECT{0, 0, 116, 139});
    window->SetBounds(RECT{0, 0, 126, 139});
    backend.Run();
    EXPECT_EQ(log, (std::vector<std::string>{"top: resized 110x100", "top: expose 110x100",
                                             "top: expose 110x100"}))
        << "one Resized with the size at delivery";
}

} // namespace
