// The contract of forms/backend.h, run against every backend: what a window
// reports, where input goes, how timers fire, what drawing shows and what
// misuse raises. A new backend brings a driver and is added to the list.
#include "backend_driver.h"
#include "offscreen_driver.h"
#include "x11_driver.h"
#ifdef SWIVLET_CONTRACT_WAYLAND
#include "wayland_contract_driver.h"
#endif

#include "forms/frame_rule.h"
#include "patience.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace backend_contract {
namespace {

using forms::Key;
using forms::PointerButton;
using Kind = forms::WindowParams::Kind;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// Fills the whole client area through the window's DC and flushes, so the colour is ready to be
// read back. FillRect leaves out the right and bottom edges, so a rectangle ending at ClientSize
// covers the last column and row and nothing past them.
void FillClientArea(forms::BackendWindow& window, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(colour);
    const RECT all{0, 0, window.ClientSize().cx, window.ClientSize().cy};
    FillRect(window.DC(), &all, brush);
    DeleteObject(brush);
    window.Flush();
}

// The fixture for every test below, built once for each test and driver type. The test body's own
// windows are locals, so they go before driver_ and the backend behind it, except where a test
// destroys the backend itself.
template <class Driver> class BackendContract : public testing::Test {
protected:
    // A compile-time copy of what the driver says its backend can do. Tests compare behaviour with
    // it or skip on it; because the base class depends on the template argument, they must write
    // this->kDeclared.
    static constexpr Declaration kDeclared = Driver::kDeclared;

    // Decides whether this driver can run here. Both FAIL and GTEST_SKIP return from SetUp, and
    // googletest then leaves out the test body, so D() and B() are not reached with an empty
    // driver_.
    void SetUp() override {
        if (const std::optional<std::string> missing = Driver::Missing()) {
            // What is missing normally skips the test. Where the driver says it is required, the
            // same lack is a failure, so a run meant to cover this backend cannot pass by skipping
            // it.
            if (Driver::Required()) {
                FAIL() << *missing << " (REQUIRE_DISPLAY=1)";
            }
            GTEST_SKIP() << *missing;
        }
        // Each test gets a driver of its own, so timers, sources and windows left by one test do
        // not reach the next.
        driver_ = std::make_unique<Driver>();
    }

    // Both accessors need SetUp to have made the driver; neither checks for null.
    BackendDriver& D() { return *driver_; }
    forms::Backend& B() { return driver_->Backend(); }

private:
    std::unique_ptr<Driver> driver_;
};

// Gives googletest the suffix for each type in the list, as in BackendContract/X11, in place of a
// bare index.
class DriverNames {
public:
    template <class Driver> static std::string GetName(int) {
        // The branches must be if constexpr: the ones not taken are not instantiated, so
        // OffscreenDriver and X11Driver need no static Name(), while any other driver in the list
        // does.
        if constexpr (std::is_same_v<Driver, OffscreenDriver>) {
            return "Offscreen";
        } else if constexpr (std::is_same_v<Driver, X11Driver>) {
            return "X11";
        } else {
            return Driver::Name();
        }
    }
};

#ifdef SWIVLET_CONTRACT_WAYLAND
using Drivers =
    testing::Types<OffscreenDriver, X11Driver, WaylandOnWestonDriver, WaylandOnSwayDriver>;
#else
using Drivers = testing::Types<OffscreenDriver, X11Driver>;
#endif
// Every TYPED_TEST that follows is instantiated once for each type in Drivers, so a driver added
// there runs the whole contract.
TYPED_TEST_SUITE(BackendContract, Drivers, DriverNames);

// The last two arguments of Bounds are the outer width and height. With the 16 and 39 pixels of
// frame that the resize test counts on, 435 by 300 leaves a client area of 419 by 261.
TYPED_TEST(BackendContract, TopLevelClientAreaIsTheOuterSizeLessTheDefaultFrame) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(246, 196, 435, 300), listener);
    const int clientWidth = 435 - forms::kDefaultFrame.left - forms::kDefaultFrame.right;
    const int clientHeight = 300 - forms::kDefaultFrame.top - forms::kDefaultFrame.bottom;
    EXPECT_EQ(window->ClientSize().cx, clientWidth);
    EXPECT_EQ(window->ClientSize().cy, clientHeight);
}

TYPED_TEST(BackendContract, ShowingExposesTheWholeClientArea) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    // More than one report is allowed, but the first must cover everything. There is no further
    // wait here, so it must have come by the time ShowTopLevel returns.
    ASSERT_GE(listener.exposed.size(), 1u);
    const RECT first = listener.exposed.front();
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.top, 0);
    EXPECT_EQ(first.right, window->ClientSize().cx);
    EXPECT_EQ(first.bottom, window->ClientSize().cy);
}

TYPED_TEST(BackendContract, PressOnAChildGoesToTheChildInItsOwnCoordinates) {
    RecordingListener parentListener, childListener;
    auto parent = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), parentListener);
    // The child covers x 20 to 119 and y 30 to 69 of the parent's client area.
    auto child =
        this->D().MakeWindow(Kind::Child, Bounds(20, 30, 100, 40), childListener, parent.get());
    child->Show();
    // The child shows what it draws once it is on the screen, where a press
    // can reach it.
    FillClientArea(*child, kRed);
    ASSERT_EQ(this->D().PixelAt(*child, 0, 0), kRed);

    // Both points are given in the parent's coordinates. (25, 37) is over the child, which must
    // see it as (25 - 20, 37 - 30) = (5, 7); (200, 150) is clear of the child and reaches the
    // parent unchanged.
    for (const POINT at : {POINT{25, 37}, POINT{200, 150}}) {
        this->D().Press(*parent, at.x, at.y, PointerButton::Left);
        this->D().Release(*parent, at.x, at.y, PointerButton::Left);
    }
    // The parent's press is sent last, so the child's must have arrived by then. Had the first
    // press gone to the parent instead, the wait would end early and the child's count of 1 would
    // fail.
    ASSERT_TRUE(this->D().RunUntil([&] { return parentListener.pressed.size() == 1; }));
    ASSERT_EQ(childListener.pressed.size(), 1u);
    EXPECT_EQ(childListener.pressed[0].x, 5);
    EXPECT_EQ(childListener.pressed[0].y, 7);
    EXPECT_EQ(parentListener.pressed[0].x, 200);
    EXPECT_EQ(parentListener.pressed[0].y, 150);
}

TYPED_TEST(BackendContract, KeysReachTheTopLevelWindow) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    struct Case {
        Key key;
        forms::Modifiers held;
    };
    // Tab comes both with and without Shift, so a backend that drops the modifier, or turns
    // Shift+Tab into some other key, is caught.
    const Case cases[] = {
        {Key::Tab, {}},    {Key::Tab, {.shift = true}},
        {Key::Space, {}},  {Key::Return, {.ctrl = true}},
        {Key::Escape, {}},
    };
    for (const Case& c : cases) {
        this->D().Key(*window, c.key, c.held);
    }
    // Shift and Control themselves may arrive as Other keys.
    const auto countNamed = [](const std::vector<forms::KeyEvent>& keys) {
        return static_cast<std::size_t>(
            std::ranges::count_if(keys, [](const auto& k) { return k.key != Key::Other; }));
    };
    // Waits on releases, not presses: each key's release follows its press, so once the fifth
    // named release is in, all five presses have been recorded too.
    ASSERT_TRUE(
        this->D().RunUntil([&] { return countNamed(listener.keysReleased) == std::size(cases); }));

    std::vector<forms::KeyEvent> named;
    std::ranges::copy_if(listener.keysPressed, std::back_inserter(named),
                         [](const auto& k) { return k.key != Key::Other; });
    // Must be an ASSERT, since the loop below indexes named by the cases. It also catches a press
    // reported twice.
    ASSERT_EQ(named.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_EQ(named[i].key, cases[i].key);
        EXPECT_EQ(named[i].modifiers.shift, cases[i].held.shift);
        EXPECT_EQ(named[i].modifiers.ctrl, cases[i].held.ctrl);
    }
}

// Timers are started out of due order, one is stopped before the loop runs, and one starts another
// from inside its own callback, so the backend must bear a change to its timers while it is firing
// them.
TYPED_TEST(BackendContract, TimersFireInDueOrderAndStoppedOnesNever) {
    forms::Backend& backend = this->B();
    std::vector<std::string> fired;
    // Read before the first StartTimer, so the 40 ms timer cannot come due less than 40 ms after
    // it.
    const std::uint64_t start = backend.NowMs();
    backend.StartTimer(40, [&] { fired.push_back("40"); });
    backend.StartTimer(20, [&] { fired.push_back("20"); });
    const auto stopped = backend.StartTimer(10, [&] { fired.push_back("stopped"); });
    backend.StartTimer(0, [&] {
        fired.push_back("0");
        // Started when the 0 ms timer fires, this one is due about 5 ms into the wait, ahead of
        // the 20 ms timer although it was started last.
        backend.StartTimer(5, [&] { fired.push_back("5 from 0"); });
    });
    EXPECT_NE(stopped, 0u);
    backend.StopTimer(stopped);
    backend.StopTimer(987654); // unknown: nothing happens

    // Leaves 20 ms past the last due time, so the stopped 10 ms timer would long since have fired
    // if it were still set.
    this->D().Wait(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"0", "5 from 0", "20", "40"}));
    EXPECT_GE(backend.NowMs() - start, 40u) << "no timer fires early";
}

TYPED_TEST(BackendContract, ResizedComesOnlyWhenTheClientSizeChanges) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);

    // Moved, same size: what the window system says of it comes before what
    // it says of the new size below, so one Resized alone shows that the
    // move made none.
    window->SetBounds(Bounds(120, 110, 300, 200));
    // Only this call changes the size: the outer 300 by 200 becomes 400 by 250, and the client
    // area 384 by 211.
    window->SetBounds(Bounds(120, 110, 400, 250));
    ASSERT_TRUE(this->D().RunUntil([&] { return !listener.resized.empty(); }));
    EXPECT_EQ(listener.resized.size(), 1u);
    // A report made by the move would come first and carry a width of 300 - 16 = 284, so it would
    // fail here even if the wait had ended on it.
    EXPECT_EQ(listener.resized.back().cx, 400 - 16);
    EXPECT_EQ(listener.resized.back().cy, 250 - 39);
    // ClientSize must agree with the size last reported, not with the one the window was made
    // with.
    EXPECT_EQ(window->ClientSize().cx, 384);
}

TYPED_TEST(BackendContract, DrawingOnTheDcShowsAtOnce) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(50, 50, 300, 200), listener);
    const HDC dc = window->DC();
    ASSERT_TRUE(dc);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT all{0, 0, window->ClientSize().cx, window->ClientSize().cy};
    FillRect(dc, &all, red);
    // The brush was passed to FillRect and never selected into the DC, so it can go before the
    // flush.
    DeleteObject(red);
    // The outline covers x 10 to 49 and y 10 to 39. So (10, 10) and (49, 39) are black corners,
    // (30, 25) is white inside, and (50, 40) still shows the red laid down before.
    Rectangle(dc, 10, 10, 50, 40); // the new DC's black pen and white brush
    window->Flush();

    EXPECT_EQ(this->D().PixelAt(*window, 10, 10), kBlack);
    EXPECT_EQ(this->D().PixelAt(*window, 49, 39), kBlack);
    EXPECT_EQ(this->D().PixelAt(*window, 30, 25), kWhite);
    EXPECT_EQ(this->D().PixelAt(*window, 50, 40), kRed) << "right and bottom edges are left out";
    EXPECT_EQ(this->D().PixelAt(*window, 5, 5), kRed);
}

TYPED_TEST(BackendContract, DrawingFlushedOutsideTheLoopShowsEachTime) {
    // Can has more than a yes and a no; anything but Yes skips here.
    if (this->kDeclared.drawingOutsideTheLoop != Can::Yes) {
        GTEST_SKIP() << "not yet on this backend";
    }
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(50, 50, 300, 200), listener);
    FillClientArea(*window, kWhite);
    ASSERT_EQ(this->D().PixelAt(*window, 5, 5), kWhite); // the window is found on the screen
    // More frames than a window keeps buffers for, none with the loop between.
    const COLORREF frames[] = {kRed, RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), kBlack};
    // Each colour differs from the one before it, and the first from the white already shown, so a
    // frame that was held back would be read as the previous colour.
    for (const COLORREF colour : frames) {
        FillClientArea(*window, colour);
        // Read without running the loop. PixelAt would not do here, because the point is that
        // Flush alone gets the frame to the screen.
        EXPECT_EQ(this->D().PixelShownWithoutTheLoop(*window, 5, 5), colour);
    }
}

// A child needs a parent made by the same backend. Another backend's window and no parent at all
// are refused alike, with std::invalid_argument.
TYPED_TEST(BackendContract, ChildOfAnotherBackendsWindowIsRefused) {
    RecordingListener listener;
    EXPECT_THROW(this->D().MakeWindow(Kind::Child, Bounds(0, 0, 10, 10), listener,
                                      &BackendDriver::ForeignWindow()),
                 std::invalid_argument);
    EXPECT_THROW(this->D().MakeWindow(Kind::Child, Bounds(0, 0, 10, 10), listener, nullptr),
                 std::invalid_argument);
}

TYPED_TEST(BackendContract, MalformedIconsAreRefused) {
    RecordingListener listener;
    auto window = this->D().MakeWindow(Kind::TopLevel, Bounds(0, 0, 200, 100), listener);
    // Well-formed: 2 by 2 needs four pixels and has four. The window has not been shown, so an
    // icon must be accepted before that.
    window->SetIcon(forms::IconImage{2, 2, {0xff0000ff, 0xff00ff00, 0xffff0000, 0x80ffffff}});
    EXPECT_THROW(window->SetIcon(forms::IconImage{2, 2, {1, 2, 3}}), std::invalid_argument);
    // The product -1 * -4 is 4 and matches the pixel count, so a check of the product alone would
    // let this through; the signs must be looked at as well.
    EXPECT_THROW(window->SetIcon(forms::IconImage{-1, -4, {1, 2, 3, 4}}), std::invalid_argument);
    window->SetIcon(forms::IconImage{}); // an empty icon is well-formed: it removes the icon
}

// --- Loop sources -------------------------------------------------------------

// A source over a pipe of its own that records what the loop gives it and
// what it breaks of the pairing of Prepare and Dispatch.
class RecordingPipeSource final : public forms::LoopSource {
public:
    // Non-blocking, so a read can never stall the loop. If pipe2 fails the constructor throws, and
    // the destructor, which would close descriptors that were never opened, does not run.
    RecordingPipeSource() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~RecordingPipeSource() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    // The object owns both descriptors; a copy would close them a second time.
    RecordingPipeSource(const RecordingPipeSource&) = delete;
    RecordingPipeSource& operator=(const RecordingPipeSource&) = delete;

    // The byte stays in the pipe until Dispatch reads it, so Send may come before the loop runs
    // and still wake it.
    void Send() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

    // Offers the pipe's read end and the wanted timeout for one turn. If prepared is still set,
    // the last Prepare never got its Dispatch: Prepare, Prepare counts one in unpaired, while
    // Prepare, Dispatch, Prepare counts none.
    std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) override {
        unpaired += prepared;
        prepared = true;
        fds.push_back(pollfd{fds_[0], POLLIN, 0});
        return timeout;
    }
    // Closes the turn that Prepare opened; a Dispatch with no Prepare before it counts one in
    // unpaired.
    void Dispatch(std::span<const pollfd> fds) override {
        unpaired += !prepared;
        prepared = false;
        // Counts every Dispatch, whether or not data came, because the timeout test has turns
        // without any.
        ++turns;
        char byte = 0;
        // The span must hold exactly the one entry that Prepare added, not those of other sources.
        // One byte is read a turn, so each Send adds one to received.
        if (fds.size() == 1 && (fds[0].revents & POLLIN) != 0 && read(fds_[0], &byte, 1) == 1) {
            ++received;
        }
        // Runs last, so the callback sees this turn's counts and may quit the loop or change the
        // list of sources.
        if (onDispatch) {
            onDispatch();
        }
    }

    std::optional<std::chrono::milliseconds> timeout; // what Prepare asks
    std::function<void()> onDispatch;
    int turns = 0;
    int received = 0;
    int unpaired = 0; // a Prepare without its Dispatch, or the other way
    // True between a Prepare and its Dispatch. It may stay true on a source removed in between,
    // which is no error unless the source is called again.
    bool prepared = false;

private:
    int fds_[2] = {-1, -1};
};

// Runs the backend's loop until a source quits it; false when a bound far
// past any turn's wait had to (the loop never woke for the source).
bool RunUntilQuit(forms::Backend& backend) {
    bool bounded = false;
    // The bound is 20 seconds, while the sources here ask for waits of a few milliseconds at most,
    // so it fires only when the loop failed to wake.
    const auto bound = backend.StartTimer(20'000, [&] {
        bounded = true;
        backend.Quit();
    });
    backend.Run();
    // The callback holds references to this function's locals, so it must not outlive the call. If
    // it has already fired, its id is no longer known and stopping it does nothing.
    backend.StopTimer(bound);
    return !bounded;
}

TYPED_TEST(BackendContract, ALoopSourcesDescriptorWakesTheLoop) {
    forms::Backend& backend = this->B();
    RecordingPipeSource source;
    if (!backend.AddLoopSource(source)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    // Quits only once the byte has been read, so a turn that came for some other reason does not
    // end the run early.
    source.onDispatch = [&] {
        if (source.received > 0) {
            backend.Quit();
        }
    };
    source.Send();
    // EXPECT, not ASSERT: returning here would skip RemoveLoopSource and leave the backend with a
    // source that is about to be destroyed.
    EXPECT_TRUE(RunUntilQuit(backend)) << "the loop slept through the source's descriptor";
    EXPECT_EQ(source.received, 1);
    EXPECT_EQ(source.unpaired, 0);
    backend.RemoveLoopSource(source);
}

TYPED_TEST(BackendContract, ALoopSourcesTimeoutWakesTheLoop) {
    forms::Backend& backend = this->B();
    RecordingPipeSource source;
    source.timeout = std::chrono::milliseconds{5};
    if (!backend.AddLoopSource(source)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    // Nothing but the source's own time can end these turns.
    source.onDispatch = [&] {
        // Five turns at 5 ms each take about 25 ms. A loop that honoured the timeout only once
        // would sleep on until the 20-second bound.
        if (source.turns >= 5) {
            backend.Quit();
        }
    };
    EXPECT_TRUE(RunUntilQuit(backend)) << "the loop slept past the source's timeout";
    // Nothing was sent, so the timeouts must not show up as data on the descriptor.
    EXPECT_EQ(source.received, 0);
    EXPECT_EQ(source.unpaired, 0);
    backend.RemoveLoopSource(source);
}

TYPED_TEST(BackendContract, ASourceRemovedInATurnIsNotCalledAgain) {
    forms::Backend& backend = this->B();
    RecordingPipeSource first, removed, added;
    added.timeout = std::chrono::milliseconds{1}; // it wakes the loop for its first turn
    if (!backend.AddLoopSource(first)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    backend.AddLoopSource(removed);
    // The first one takes the second one out and puts a third one in, in
    // the same turn: the third one starts with a turn of its own.
    first.onDispatch = [&] {
        // Both changes happen while the backend is going through its sources. The removed one may
        // have been prepared for this very turn and must still get no Dispatch; the added one has
        // not been prepared, so a Dispatch now would count as unpaired.
        if (first.turns == 1) {
            backend.RemoveLoopSource(removed);
            backend.AddLoopSource(added);
        } else if (added.turns > 0) {
            backend.Quit();
        }
    };
    // None of the sources registered yet asks for a timeout, so this byte is what brings on the
    // first turn.
    first.Send();
    EXPECT_TRUE(RunUntilQuit(backend));
    // The callback would quit the loop at once in the run below, since added.turns is already
    // above 0.
    first.onDispatch = nullptr;
    // Whether the source had a turn before it was taken out does not matter; from here on the
    // count must stand still.
    const int removedTurns = removed.turns;
    first.Send();
    // A loop that still watched this descriptor would wake for it and read the byte, so received
    // would no longer be 0.
    removed.Send();
    EXPECT_TRUE(this->D().RunUntil([&] { return first.received == 2; }));
    EXPECT_EQ(removed.turns, removedTurns) << "a removed source was called";
    EXPECT_EQ(removed.received, 0);
    for (const RecordingPipeSource* source : {&first, &removed, &added}) {
        EXPECT_EQ(source->unpaired, 0);
    }
    // Only these two are still registered; the other went during the first turn. All three must be
    // out before the locals are destroyed.
    backend.RemoveLoopSource(first);
    backend.RemoveLoopSource(added);
}

// A pipe whose read end a loop source watches.
class PipeSource final : public forms::LoopSource {
public:
    PipeSource() {
        if (pipe(fds_.data()) != 0) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    ~PipeSource() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    PipeSource(const PipeSource&) = delete;
    PipeSource& operator=(const PipeSource&) = delete;

    void Send() {
        const char byte = 'x';
        // An ASSERT returns only from Send, not from the test that called it.
        ASSERT_EQ(write(fds_[1], &byte, 1), 1);
    }
    int Prepared() const { return prepared_; }
    int Received() const { return received_; }

    // Counts each call, which shows whether the loop ran the source at all, even when no data
    // came. Returning nullopt asks for no wake-up time, so only the descriptor can wake the loop
    // on its behalf.
    std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) override {
        ++prepared_;
        fds.push_back(pollfd{fds_[0], POLLIN, 0});
        return std::nullopt;
    }
    void Dispatch(std::span<const pollfd> fds) override {
        for (const pollfd& fd : fds) {
            char byte = 0;
            // The pipe is blocking, so the read waits for POLLIN on its own descriptor; without
            // that check an empty pipe would stall the loop.
            if (fd.fd == fds_[0] && (fd.revents & POLLIN) != 0 && read(fd.fd, &byte, 1) == 1) {
                ++received_;
            }
        }
    }

private:
    std::array<int, 2> fds_{};
    int prepared_ = 0;
    int received_ = 0;
};

TYPED_TEST(BackendContract, ALoopSourceRunsInsideRunUntilRemoved) {
    forms::Backend& backend = this->B();
    PipeSource source;
    const bool taken = backend.AddLoopSource(source);
    // The answer must match the declaration both ways: a backend that takes sources without
    // declaring it fails as well as one that refuses them after declaring it.
    ASSERT_EQ(taken, Says(this->kDeclared.loopSources)) << "AddLoopSource against the declaration";
    EXPECT_EQ(source.Prepared(), 0) << "a source runs inside Run only";
    if (taken) {
        source.Send();
        ASSERT_TRUE(this->D().RunUntil([&] { return source.Received() == 1; }));
        backend.RemoveLoopSource(source);
    }
    // Taken after the removal, as turns in the run above have raised it. For a refused source it
    // is still 0.
    const int preparedBefore = source.Prepared();
    // This byte is left in the pipe: a loop still watching the descriptor would wake and call
    // Prepare during the wait below.
    source.Send();
    this->D().Wait(20);
    EXPECT_EQ(source.Prepared(), preparedBefore) << "a removed or refused source is never run";
    // Where the source was taken, the 1 is the byte read before the removal; the second byte must
    // not be added to it.
    EXPECT_EQ(source.Received(), taken ? 1 : 0);
    backend.RemoveLoopSource(source); // no longer there: nothing happens
}

TYPED_TEST(BackendContract, ActivationIsReportedWhereDeclared) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    this->D().Activate(*window, true);
    if (!Says(this->kDeclared.activation)) {
        // What the driver did to activate the window arrives as such or not
        // at all; a window that cannot tell says nothing of it.
        ASSERT_TRUE(this->D().RunUntil(
            [&] { return !listener.pressed.empty() || !listener.activations.empty(); }));
        EXPECT_TRUE(listener.activations.empty());
        return;
    }
    ASSERT_TRUE(this->D().RunUntil(
        [&] { return !listener.activations.empty() && listener.activations.back(); }));
    this->D().Activate(*window, false);
    // back() has an entry to read, because the wait above ended only once there was one.
    ASSERT_TRUE(this->D().RunUntil([&] { return !listener.activations.back(); }));
}

TYPED_TEST(BackendContract, ACloseRequestReachesTheListenerAndLeavesTheWindow) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    this->D().RequestClose(*window);
    ASSERT_TRUE(this->D().RunUntil([&] { return listener.closeRequests == 1; }));
    // Closing is the program's to do: the window still draws.
    FillClientArea(*window, kRed);
    EXPECT_EQ(this->D().PixelAt(*window, 5, 5), kRed);
}

TYPED_TEST(BackendContract, ThePointerEntersAndLeaves) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    this->D().Move(*window, 20, 20);
    ASSERT_TRUE(this->D().RunUntil([&] { return listener.entered == 1; }));
    // Leaving must be reported once for the one entry; the move back in must then count as a
    // second entry and add no further leave.
    this->D().MoveOff();
    ASSERT_TRUE(this->D().RunUntil([&] { return listener.left == 1; }));
    this->D().Move(*window, 40, 30);
    ASSERT_TRUE(this->D().RunUntil([&] { return listener.entered == 2; }));
    EXPECT_EQ(listener.left, 1);
}

TYPED_TEST(BackendContract, QuitBeforeRunMakesRunReturnAtOnceAndOnlyOnce) {
    forms::Backend& backend = this->B();
    bool guardFired = false;
    // A Run that did not return would end here, not in the runner's time-out.
    const auto guard =
        backend.StartTimer(static_cast<std::uint64_t>(x11test::kPatience.count()), [&] {
            guardFired = true;
            backend.Quit();
        });
    // No Run is active yet, so the backend has to remember this Quit until the next Run, which
    // takes it and returns.
    backend.Quit();
    backend.Run();
    EXPECT_FALSE(guardFired);
    // The callback refers to guardFired and would quit a later Run, so it is stopped before the
    // loop is used again.
    backend.StopTimer(guard);

    bool fired = false;
    backend.StartTimer(0, [&] { fired = true; });
    // If the earlier Quit were still remembered, this run of the loop would end before the 0 ms
    // timer had its turn.
    this->D().Wait(1);
    EXPECT_TRUE(fired) << "the Quit before the first Run was used up by it";
}

TYPED_TEST(BackendContract, FrameAndPlaceOnTheScreenAreWhatTheWindowSystemTells) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    const RECT frame = window->Frame();
    // No window manager on the suite's X server, and no compositor tells.
    EXPECT_EQ(frame.left, forms::kDefaultFrame.left);
    EXPECT_EQ(frame.top, forms::kDefaultFrame.top);
    EXPECT_EQ(frame.right, forms::kDefaultFrame.right);
    EXPECT_EQ(frame.bottom, forms::kDefaultFrame.bottom);

    const std::optional<POINT> origin = window->ClientOriginOnScreen();
    // Having an origin must match the declaration. A backend that cannot know its place has to
    // return nothing, not a made-up point such as (0, 0).
    ASSERT_EQ(origin.has_value(), Says(this->kDeclared.clientOrigin));
    if (origin) {
        // The driver's own sighting is the yardstick, so the test does not work out the place from
        // the bounds it asked for.
        const std::optional<POINT> seen = this->D().ClientOriginSeen(*window);
        ASSERT_TRUE(seen);
        EXPECT_EQ(origin->x, seen->x);
        EXPECT_EQ(origin->y, seen->y);
    }
}

// A listener that destroys its own window when one kind of report comes.
struct SelfDestroyingListener : RecordingListener {
    enum class On { Exposed, Resized, CloseRequested };
    explicit SelfDestroyingListener(On report) : on(report) {}

    On on;
    // The listener owns the window that reports to it, so it can destroy that window from inside a
    // report.
    std::unique_ptr<forms::BackendWindow> window;

    void Exposed(const RECT& area) override {
        // The record is made before the window goes, and nothing here touches the window after
        // DestroyIf.
        RecordingListener::Exposed(area);
        DestroyIf(On::Exposed);
    }
    void Resized(int w, int h) override {
        RecordingListener::Resized(w, h);
        DestroyIf(On::Resized);
    }
    void CloseRequested() override {
        RecordingListener::CloseRequested();
        DestroyIf(On::CloseRequested);
    }
    // The reset happens while the backend is still in the call that delivered the report, so the
    // backend must not use the window once the listener returns. A later report of the same kind
    // finds the pointer empty and does nothing.
    void DestroyIf(On report) {
        if (report == on) {
            window.reset();
        }
    }
};

TYPED_TEST(BackendContract, AListenerMayDestroyItsWindowInsideAnEvent) {
    using On = SelfDestroyingListener::On;
    for (const On on : {On::Exposed, On::Resized, On::CloseRequested}) {
        SCOPED_TRACE("destroyed on report " + std::to_string(static_cast<int>(on)));
        SelfDestroyingListener listener(on);
        listener.window = this->D().MakeWindow(Kind::TopLevel, Bounds(60, 60, 300, 200), listener);
        RecordingListener childListener;
        // The child is there so that its parent is destroyed in mid-event while a child still
        // exists.
        auto child = this->D().MakeWindow(Kind::Child, Bounds(10, 10, 50, 30), childListener,
                                          listener.window.get());
        child->Show();
        listener.window->Show();
        // In the Exposed case the window may already be gone by now, so it must not be touched;
        // the other two wait until it has been exposed and then set off their own report.
        if (on != On::Exposed) {
            ASSERT_TRUE(this->D().RunUntil([&] { return !listener.exposed.empty(); }));
            if (on == On::Resized) {
                // The size has to change, 300 by 200 to 320 by 220, because a move alone makes no
                // Resized.
                listener.window->SetBounds(Bounds(60, 60, 320, 220));
            } else {
                this->D().RequestClose(*listener.window);
            }
        }
        ASSERT_TRUE(this->D().RunUntil([&] { return listener.window == nullptr; }));
        // The child's object outlives its parent and must still be destroyed without trouble.
        child.reset();
        // The backend goes on as before.
        RecordingListener nextListener;
        // The returned window is dropped at the end of the statement, so this shows and destroys
        // one more window.
        this->D().ShowTopLevel(Bounds(80, 80, 250, 150), nextListener);
    }
}

TYPED_TEST(BackendContract, WindowsAndTheBackendGoAwayInAnyOrder) {
    enum class First { Parent, Child, Backend };
    // Backend has to stay last: its case returns, as there is nothing left to make the next
    // round's windows with.
    for (const First first : {First::Parent, First::Child, First::Backend}) {
        SCOPED_TRACE("first gone: " + std::to_string(static_cast<int>(first)));
        RecordingListener parentListener, childListener, popupListener;
        auto parent = this->D().ShowTopLevel(Bounds(50, 50, 300, 200), parentListener);
        auto child =
            this->D().MakeWindow(Kind::Child, Bounds(10, 10, 60, 40), childListener, parent.get());
        child->Show();
        auto popup = this->D().MakeWindow(Kind::Popup, Bounds(90, 90, 120, 40), popupListener);
        popup->Show();
        // The popup was shown last; its exposure means the loop has run with all three windows up
        // before any of them goes.
        ASSERT_TRUE(this->D().RunUntil([&] { return !popupListener.exposed.empty(); }));
        switch (first) {
        case First::Parent:
            parent.reset();
            child.reset();
            popup.reset();
            break;
        case First::Child:
            child.reset();
            popup.reset();
            parent.reset();
            break;
        case First::Backend:
            // The three windows stay alive past their backend, so they cannot rely on it for their
            // DC, for Flush or for their own destruction.
            this->D().DestroyBackend();
            // What is left of the windows can still be used and destroyed.
            for (forms::BackendWindow* window : {parent.get(), child.get(), popup.get()}) {
                Rectangle(window->DC(), 0, 0, 10, 10);
                window->Flush();
            }
            child.reset();
            parent.reset();
            popup.reset();
            return; // the last: no backend is left to go on with
        }
        RecordingListener nextListener;
        this->D().ShowTopLevel(Bounds(80, 80, 250, 150), nextListener);
    }
}

TYPED_TEST(BackendContract, ExtremeBoundsMakeWindowsOfASaneSize) {
    constexpr LONG kMostSide = forms::kMostWindowSide;
    constexpr LONG kLeast = std::numeric_limits<LONG>::min();
    constexpr LONG kMost = std::numeric_limits<LONG>::max();
    // The second is an ordinary 200 by 150 in an odd place. The third works out at -200 by -150,
    // which must not become a negative size. In the last two, right minus left overflows a LONG,
    // one upwards and one downwards, so the size cannot be had by plain subtraction.
    const RECT extremes[] = {
        {0, 0, 1 << 30, 1 << 30},         // huge
        {-50000, -40000, -49800, -39850}, // far off the screen's top-left
        {300, 200, 100, 50},              // inverted
        {kLeast, kLeast, kMost, kMost},   // wider than a LONG holds
        {kMost, kMost, kLeast, kLeast},
    };
    RecordingListener parentListener;
    auto parent = this->D().ShowTopLevel(Bounds(50, 50, 300, 200), parentListener);
    for (const Kind kind : {Kind::TopLevel, Kind::Child, Kind::Popup}) {
        for (std::size_t i = 0; i < std::size(extremes); ++i) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", bounds " +
                         std::to_string(i));
            const RECT& bounds = extremes[i];
            RecordingListener listener;
            // Only a child gets a parent; without one its creation would be refused with an
            // exception.
            auto window = this->D().MakeWindow(kind, bounds, listener,
                                               kind == Kind::Child ? parent.get() : nullptr);
            // Hidden: shown, a window of the most pixels a side would copy
            // hundreds of megabytes to a compositor with each frame.
            window->SetBounds(extremes[(i + 1) % std::size(extremes)]);
            const SIZE size = window->ClientSize();
            EXPECT_GE(size.cx, 0);
            EXPECT_GE(size.cy, 0);
            EXPECT_LE(size.cx, kMostSide);
            EXPECT_LE(size.cy, kMostSide);
            // Even a window whose client area came out empty must have a DC to draw on.
            EXPECT_TRUE(window->DC());
        }
    }
    // The loop takes what the window system says of them.
    bool fired = false;
    // The windows are already destroyed here, so the loop may meet late reports about them. The
    // timer firing shows that it got through a turn.
    this->B().StartTimer(0, [&] { fired = true; });
    this->D().Wait(1);
    EXPECT_TRUE(fired);
}

TYPED_TEST(BackendContract, LosingTheWindowSystemWithAPopupUpEndsRunWithAnError) {
    // Skips for two different reasons: No means there is nothing to lose, any other answer that
    // the backend does not handle the loss yet.
    if (this->kDeclared.lostConnection != Can::Yes) {
        GTEST_SKIP() << (this->kDeclared.lostConnection == Can::No ? "no window system to lose"
                                                                   : "not yet on this backend");
    }
    RecordingListener listener, popupListener;
    auto window = this->D().ShowTopLevel(Bounds(50, 50, 300, 200), listener);
    this->D().Move(*window, 30, 30); // a hint comes up where the pointer is
    auto popup = this->D().MakeWindow(Kind::Popup, Bounds(90, 90, 120, 40), popupListener);
    popup->Show();
    // The popup must be up before the connection is cut, or the loss would be tried without one.
    ASSERT_TRUE(this->D().RunUntil([&] { return !popupListener.exposed.empty(); }));

    forms::Backend& backend = this->B();
    bool guardFired = false;
    // Ends a Run that neither throws nor returns. It would then return normally, and the missing
    // exception would fail the test instead of hanging it.
    backend.StartTimer(static_cast<std::uint64_t>(x11test::kPatience.count()), [&] {
        guardFired = true;
        backend.Quit();
    });
    // Cut before Run starts, so Run itself has to notice the loss and report it as a BackendError;
    // returning as if Quit had been called is not enough.
    this->D().CutConnection();
    EXPECT_THROW(backend.Run(), forms::BackendError);
    EXPECT_FALSE(guardFired);
    // What is left of the windows can still be drawn on, flushed and destroyed.
    for (forms::BackendWindow* left : {popup.get(), window.get()}) {
        Rectangle(left->DC(), 0, 0, 10, 10);
        // The loss has been reported once, by Run. Flush has nowhere to send the drawing now and
        // must let that pass without a second error.
        EXPECT_NO_THROW(left->Flush());
    }
    EXPECT_NO_THROW(popup.reset());
    EXPECT_NO_THROW(window.reset());
}

} // namespace
} // namespace backend_contract
