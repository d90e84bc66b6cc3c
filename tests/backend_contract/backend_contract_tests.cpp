// The contract of forms/backend.h, run against every backend: what a window
// reports, where input goes, how timers fire, what drawing shows and what
// misuse raises. A new backend brings a driver and is added to the list.
#include "backend_driver.h"
#include "offscreen_driver.h"
#include "x11_driver.h"
#ifdef SWIVLET_CONTRACT_WAYLAND
#include "wayland_backend_driver.h"
#endif

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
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

template <class Driver> class BackendContract : public testing::Test {
protected:
    void SetUp() override {
        if (const std::optional<std::string> missing = Driver::Missing()) {
            if (Driver::Required()) {
                FAIL() << *missing << " (REQUIRE_DISPLAY=1)";
            }
            GTEST_SKIP() << *missing;
        }
        driver_ = std::make_unique<Driver>();
    }

    BackendDriver& D() { return *driver_; }
    forms::Backend& B() { return driver_->Backend(); }

private:
    std::unique_ptr<Driver> driver_;
};

class DriverNames {
public:
    template <class Driver> static std::string GetName(int) {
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
TYPED_TEST_SUITE(BackendContract, Drivers, DriverNames);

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
    auto child =
        this->D().MakeWindow(Kind::Child, Bounds(20, 30, 100, 40), childListener, parent.get());
    child->Show();
    this->D().Settle();

    for (const POINT at : {POINT{25, 37}, POINT{200, 150}}) {
        this->D().Press(*parent, at.x, at.y, PointerButton::Left);
        this->D().Release(*parent, at.x, at.y, PointerButton::Left);
    }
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
    ASSERT_TRUE(
        this->D().RunUntil([&] { return countNamed(listener.keysReleased) == std::size(cases); }));

    std::vector<forms::KeyEvent> named;
    std::ranges::copy_if(listener.keysPressed, std::back_inserter(named),
                         [](const auto& k) { return k.key != Key::Other; });
    ASSERT_EQ(named.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_EQ(named[i].key, cases[i].key);
        EXPECT_EQ(named[i].modifiers.shift, cases[i].held.shift);
        EXPECT_EQ(named[i].modifiers.ctrl, cases[i].held.ctrl);
    }
}

TYPED_TEST(BackendContract, TimersFireInDueOrderAndStoppedOnesNever) {
    forms::Backend& backend = this->B();
    std::vector<std::string> fired;
    const std::uint64_t start = backend.NowMs();
    backend.StartTimer(40, [&] { fired.push_back("40"); });
    backend.StartTimer(20, [&] { fired.push_back("20"); });
    const auto stopped = backend.StartTimer(10, [&] { fired.push_back("stopped"); });
    backend.StartTimer(0, [&] {
        fired.push_back("0");
        backend.StartTimer(5, [&] { fired.push_back("5 from 0"); });
    });
    EXPECT_NE(stopped, 0u);
    backend.StopTimer(stopped);
    backend.StopTimer(987654); // unknown: nothing happens

    this->D().Wait(60);
    EXPECT_EQ(fired, (std::vector<std::string>{"0", "5 from 0", "20", "40"}));
    EXPECT_GE(backend.NowMs() - start, 40u) << "no timer fires early";
}

TYPED_TEST(BackendContract, ResizedComesOnlyWhenTheClientSizeChanges) {
    RecordingListener listener;
    auto window = this->D().ShowTopLevel(Bounds(100, 100, 300, 200), listener);

    window->SetBounds(Bounds(120, 110, 300, 200)); // moved, same size
    this->D().Settle();
    EXPECT_TRUE(listener.resized.empty());

    window->SetBounds(Bounds(120, 110, 400, 250));
    ASSERT_TRUE(this->D().RunUntil([&] { return !listener.resized.empty(); }));
    EXPECT_EQ(listener.resized.back().cx, 400 - 16);
    EXPECT_EQ(listener.resized.back().cy, 250 - 39);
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
    DeleteObject(red);
    Rectangle(dc, 10, 10, 50, 40); // the new DC's black pen and white brush
    window->Flush();

    EXPECT_EQ(this->D().PixelAt(*window, 10, 10), kBlack);
    EXPECT_EQ(this->D().PixelAt(*window, 49, 39), kBlack);
    EXPECT_EQ(this->D().PixelAt(*window, 30, 25), kWhite);
    EXPECT_EQ(this->D().PixelAt(*window, 50, 40), kRed) << "right and bottom edges are left out";
    EXPECT_EQ(this->D().PixelAt(*window, 5, 5), kRed);
}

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
    window->SetIcon(forms::IconImage{2, 2, {0xff0000ff, 0xff00ff00, 0xffff0000, 0x80ffffff}});
    EXPECT_THROW(window->SetIcon(forms::IconImage{2, 2, {1, 2, 3}}), std::invalid_argument);
    EXPECT_THROW(window->SetIcon(forms::IconImage{-1, -4, {1, 2, 3, 4}}), std::invalid_argument);
    window->SetIcon(forms::IconImage{}); // an empty icon is well-formed: it removes the icon
}

// --- Loop sources -------------------------------------------------------------

// A source over a pipe of its own that records what the loop gives it and
// what it breaks of the pairing of Prepare and Dispatch.
class PipeSource final : public forms::LoopSource {
public:
    PipeSource() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~PipeSource() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    PipeSource(const PipeSource&) = delete;
    PipeSource& operator=(const PipeSource&) = delete;

    void Send() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

    std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) override {
        unpaired += prepared;
        prepared = true;
        fds.push_back(pollfd{fds_[0], POLLIN, 0});
        return timeout;
    }
    void Dispatch(std::span<const pollfd> fds) override {
        unpaired += !prepared;
        prepared = false;
        ++turns;
        char byte = 0;
        if (fds.size() == 1 && (fds[0].revents & POLLIN) != 0 && read(fds_[0], &byte, 1) == 1) {
            ++received;
        }
        if (onDispatch) {
            onDispatch();
        }
    }

    std::optional<std::chrono::milliseconds> timeout; // what Prepare asks
    std::function<void()> onDispatch;
    int turns = 0;
    int received = 0;
    int unpaired = 0; // a Prepare without its Dispatch, or the other way
    bool prepared = false;

private:
    int fds_[2] = {-1, -1};
};

// Runs the backend's loop until a source quits it; false when a bound far
// past any turn's wait had to (the loop never woke for the source).
bool RunUntilQuit(forms::Backend& backend) {
    bool bounded = false;
    const auto bound = backend.StartTimer(20'000, [&] {
        bounded = true;
        backend.Quit();
    });
    backend.Run();
    backend.StopTimer(bound);
    return !bounded;
}

TYPED_TEST(BackendContract, ALoopSourcesDescriptorWakesTheLoop) {
    forms::Backend& backend = this->B();
    PipeSource source;
    if (!backend.AddLoopSource(source)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    source.onDispatch = [&] {
        if (source.received > 0) {
            backend.Quit();
        }
    };
    source.Send();
    EXPECT_TRUE(RunUntilQuit(backend)) << "the loop slept through the source's descriptor";
    EXPECT_EQ(source.received, 1);
    EXPECT_EQ(source.unpaired, 0);
    backend.RemoveLoopSource(source);
}

TYPED_TEST(BackendContract, ALoopSourcesTimeoutWakesTheLoop) {
    forms::Backend& backend = this->B();
    PipeSource source;
    source.timeout = std::chrono::milliseconds{5};
    if (!backend.AddLoopSource(source)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    // Nothing but the source's own time can end these turns.
    source.onDispatch = [&] {
        if (source.turns >= 5) {
            backend.Quit();
        }
    };
    EXPECT_TRUE(RunUntilQuit(backend)) << "the loop slept past the source's timeout";
    EXPECT_EQ(source.received, 0);
    EXPECT_EQ(source.unpaired, 0);
    backend.RemoveLoopSource(source);
}

TYPED_TEST(BackendContract, ASourceRemovedInATurnIsNotCalledAgain) {
    forms::Backend& backend = this->B();
    PipeSource first, removed, added;
    added.timeout = std::chrono::milliseconds{1}; // it wakes the loop for its first turn
    if (!backend.AddLoopSource(first)) {
        GTEST_SKIP() << "this backend runs no other sources";
    }
    backend.AddLoopSource(removed);
    // The first one takes the second one out and puts a third one in, in
    // the same turn: the third one starts with a turn of its own.
    first.onDispatch = [&] {
        if (first.turns == 1) {
            backend.RemoveLoopSource(removed);
            backend.AddLoopSource(added);
        } else if (added.turns > 0) {
            backend.Quit();
        }
    };
    first.Send();
    EXPECT_TRUE(RunUntilQuit(backend));
    first.onDispatch = nullptr;
    const int removedTurns = removed.turns;
    first.Send();
    removed.Send();
    EXPECT_TRUE(this->D().RunUntil([&] { return first.received == 2; }));
    EXPECT_EQ(removed.turns, removedTurns) << "a removed source was called";
    EXPECT_EQ(removed.received, 0);
    for (const PipeSource* source : {&first, &removed, &added}) {
        EXPECT_EQ(source->unpaired, 0);
    }
    backend.RemoveLoopSource(first);
    backend.RemoveLoopSource(added);
}

} // namespace
} // namespace backend_contract
