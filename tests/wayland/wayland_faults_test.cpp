// The Wayland backend in process on each compositor, where the compositor misbehaves
// or a handler fails inside libwayland's dispatch.
//
// A compositor that stops reading (stopped with SIGSTOP) while the
// program sends it a flood of requests, outside the loop and from inside
// it: no Flush may wait for it without end, neither for room on the socket
// nor for the release of a buffer, once every buffer is busy. A short stall leaves the
// requests queued and the program goes on; a flood longer than libwayland
// can hold breaks the connection, which the loop reports as lost, with no
// line of libwayland's own on standard error.

#include "compositor_session.h"
#include "gdi/gdi.h"
#include "wayland/wayland_backend.h"
#include "wayland_driver.h"

#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <tuple>

namespace waylandtest {
namespace {

using namespace std::chrono_literals;

// A toplevel that quits the loop when it is first exposed.
class FirstExpose final : public forms::WindowListener {
public:
    explicit FirstExpose(forms::Backend& backend) : backend_(backend) {}
    void Exposed(const RECT&) override {
        exposed = true;
        backend_.Quit();
    }
    bool exposed = false;

private:
    forms::Backend& backend_;
};

class Unheard final : public forms::WindowListener {};

enum class Where { OutsideTheLoop, InsideTheLoop };

struct StallCase {
    const char* name;
    Where where;
    int hintCycles;       // each shows and hides a popup, flushing after both
    bool connectionLasts; // else the loop reports it lost
    int frames = 0;       // flushes of the top-level window, each a frame of its own
};

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

forms::WindowParams ParamsOf(forms::WindowParams::Kind kind, RECT bounds) {
    forms::WindowParams params;
    params.kind = kind;
    params.bounds = bounds;
    params.titleUtf8 = "stalled";
    return params;
}

// Runs the loop once more after the compositor goes on: what it says.
std::string RunAgain(forms::Backend& backend) {
    backend.StartTimer(0, [&] { backend.Quit(); });
    try {
        backend.Run();
        return "ran on";
    } catch (const forms::BackendError& error) {
        return error.what();
    }
}

struct Outcome {
    bool shown = false;
    std::string afterwards;
};

// Everything the backend does happens on this one thread; the test's own
// thread only watches it.
Outcome FloodWhileStopped(CompositorSession& session, const StallCase& c) {
    Outcome outcome;
    const std::unique_ptr<forms::Backend> backend = wayland::MakeWaylandBackend();
    FirstExpose events(*backend);
    const auto top = backend->CreateWindow(
        ParamsOf(forms::WindowParams::Kind::TopLevel, RECT{0, 0, 216, 189}), events);
    top->Show();
    const auto patience = backend->StartTimer(
        static_cast<std::uint64_t>(x11test::kPatience.count()), [&] { backend->Quit(); });
    backend->Run();
    backend->StopTimer(patience);
    outcome.shown = events.exposed;
    if (!outcome.shown) {
        return outcome;
    }
    Unheard unheard;
    const auto hint = backend->CreateWindow(
        ParamsOf(forms::WindowParams::Kind::Popup, RECT{10, 10, 90, 40}), unheard);
    const auto flood = [&] {
        for (int i = 0; i < c.frames; ++i) {
            top->Flush();
        }
        for (int i = 0; i < c.hintCycles; ++i) {
            hint->Show();
            hint->Flush();
            hint->Hide();
            hint->Flush();
        }
    };
    session.StopCompositor();
    if (c.where == Where::OutsideTheLoop) {
        flood();
    } else {
        backend->StartTimer(0, [&] {
            flood();
            backend->Quit();
        });
        try {
            backend->Run();
        } catch (const forms::BackendError&) {
            // The loop may meet the broken connection at once; it is asked again below.
        }
    }
    session.ContinueCompositor();
    outcome.afterwards = RunAgain(*backend);
    return outcome;
}

Compositor CompositorOf(Compositor compositor) {
    return compositor;
}
Compositor CompositorOf(const std::tuple<Compositor, StallCase>& param) {
    return std::get<0>(param);
}

// This process as a client of the private compositor its parameter names.
template <class Param> class InProcess : public testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        const Compositor compositor = CompositorOf(this->GetParam());
        X11TEST_SKIP_OR_FAIL_IF(MissingCompositor(compositor));
        session_ = StartCompositor(compositor);
        for (const std::string& variable : session_->ClientEnvironment()) {
            const auto equals = variable.find('=');
            if (equals == std::string::npos) {
                unsetenv(variable.c_str());
            } else {
                setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
            }
        }
    }

    std::unique_ptr<CompositorSession> session_;
};

class StalledCompositor : public InProcess<std::tuple<Compositor, StallCase>> {};

TEST_P(StalledCompositor, NeverHoldsAFlushAndEndsClearly) {
    const StallCase& c = std::get<1>(GetParam());
    testing::internal::CaptureStderr();
    auto done = std::async(std::launch::async, [&] { return FloodWhileStopped(*session_, c); });
    const bool finished = done.wait_for(x11test::kPatience) == std::future_status::ready;
    // A Flush that waits for the stopped compositor goes on once it runs.
    session_->ContinueCompositor();
    const Outcome outcome = done.get();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(finished) << "a Flush waited for the stopped compositor";
    ASSERT_TRUE(outcome.shown) << "the window was never exposed";
    if (c.connectionLasts) {
        EXPECT_EQ(outcome.afterwards, "ran on");
    } else {
        EXPECT_EQ(outcome.afterwards,
                  "lost the connection to Wayland display \"" + session_->SocketName() + "\"");
    }
    EXPECT_EQ(said, "") << "libwayland spoke for itself";
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, StalledCompositor,
    testing::Combine(
        testing::ValuesIn(kCompositors),
        testing::Values(StallCase{"FewOutsideTheLoop", Where::OutsideTheLoop, 3, true},
                        StallCase{"FewInsideTheLoop", Where::InsideTheLoop, 3, true},
                        StallCase{"FloodOutsideTheLoop", Where::OutsideTheLoop, 5000, false},
                        StallCase{"FloodInsideTheLoop", Where::InsideTheLoop, 5000, false},
                        StallCase{"FramesOutsideTheLoop", Where::OutsideTheLoop, 0, true, 8},
                        StallCase{"FramesInsideTheLoop", Where::InsideTheLoop, 0, true, 8})),
    [](const testing::TestParamInfo<std::tuple<Compositor, StallCase>>& param) {
        return std::string(NameOf(std::get<0>(param.param))) + "_" + std::get<1>(param.param).name;
    });

// A handler that fails with a BackendError when the pointer enters: it runs
// inside libwayland's dispatch, which no exception may unwind, and comes out
// of Run all the same; the backend stays usable.
class FailsOnEnter final : public forms::WindowListener {
public:
    explicit FailsOnEnter(forms::Backend& backend) : backend_(backend) {}
    void Exposed(const RECT&) override {
        exposed = true;
        backend_.Quit();
    }
    void PointerEntered() override { throw forms::BackendError("the pointer handler failed"); }
    bool exposed = false;

private:
    forms::Backend& backend_;
};

class HandlerFailure : public InProcess<Compositor> {};

TEST_P(HandlerFailure, AHandlersBackendErrorInsideADispatchComesOutOfRun) {
    constexpr int kWidth = 216;
    constexpr int kHeight = 189;
    constexpr x11test::Rgb kColour{20, 200, 40};
    const std::unique_ptr<forms::Backend> backend = wayland::MakeWaylandBackend();
    FailsOnEnter events(*backend);
    const auto top = backend->CreateWindow(
        ParamsOf(forms::WindowParams::Kind::TopLevel, RECT{0, 0, kWidth + 16, kHeight + 39}),
        events);
    ASSERT_EQ(top->ClientSize().cx, kWidth);
    const RECT all{0, 0, kWidth, kHeight};
    HBRUSH brush = CreateSolidBrush(RGB(kColour.r, kColour.g, kColour.b));
    FillRect(top->DC(), &all, brush);
    DeleteObject(brush);
    top->Show();
    const auto patience = backend->StartTimer(
        static_cast<std::uint64_t>(x11test::kPatience.count()), [&] { backend->Quit(); });
    backend->Run();
    ASSERT_TRUE(events.exposed) << "the window was never exposed";
    std::optional<x11test::WindowGeometry> where;
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            where = FindClientArea(session_->X().Capture(session_->X().Root()), kColour, kWidth,
                                   kHeight);
            return where.has_value();
        },
        x11test::kPatience))
        << "the window does not show";
    session_->X().MovePointer(where->x + kWidth / 2, where->y + kHeight / 2);
    session_->X().Sync();
    std::string thrown;
    try {
        backend->Run();
    } catch (const forms::BackendError& error) {
        thrown = error.what();
    }
    backend->StopTimer(patience);
    EXPECT_EQ(thrown, "the pointer handler failed");
    EXPECT_EQ(RunAgain(*backend), "ran on");
}

INSTANTIATE_TEST_SUITE_P(Wayland, HandlerFailure, testing::ValuesIn(kCompositors),
                         [](const testing::TestParamInfo<Compositor>& param) {
                             return std::string(NameOf(param.param));
                         });

} // namespace
} // namespace waylandtest
