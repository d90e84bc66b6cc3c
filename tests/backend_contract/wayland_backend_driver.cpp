#include "wayland_backend_driver.h"

#include "backend_test_fixture.h"
#include "wayland/wayland_backend.h"
#include "wayland_driver.h"
#include "xtest_names.h"

#include <stdexcept>

namespace backend_contract {

namespace {

using namespace std::chrono_literals;

x11test::Rgb RgbOf(COLORREF colour) {
    return x11test::Rgb{GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The variables that make this process a client of the session's compositor.
std::vector<std::unique_ptr<x11test::ScopedEnvironment>>
BecomeClientOf(const waylandtest::CompositorSession& session) {
    std::vector<std::unique_ptr<x11test::ScopedEnvironment>> set;
    for (const std::string& variable : session.ClientEnvironment()) {
        const auto equals = variable.find('=');
        const std::string name = variable.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : variable.substr(equals + 1);
        set.push_back(std::make_unique<x11test::ScopedEnvironment>(name, value));
    }
    return set;
}

// What the window drew at client (x, y), from its own image; DC() hands out
// the window's context without changing the window.
x11test::Rgb DrawnAt(const forms::BackendWindow& window, int x, int y) {
    return RgbOf(GetPixel(const_cast<forms::BackendWindow&>(window).DC(), x, y));
}

} // namespace

std::optional<std::string> WaylandDriver::Missing(waylandtest::Compositor compositor) {
    return waylandtest::MissingCompositor(compositor);
}

bool WaylandDriver::Required() {
    return x11test::DisplayRequired();
}

WaylandDriver::WaylandDriver(waylandtest::Compositor compositor)
    : session_(waylandtest::StartCompositor(compositor)), environment_(BecomeClientOf(*session_)),
      backend_(wayland::MakeWaylandBackend()) {}

WaylandDriver::~WaylandDriver() = default;

POINT WaylandDriver::OnScreen(const forms::BackendWindow& window, int x, int y) {
    const SIZE size = window.ClientSize();
    auto known = places_.find(&window);
    if (known == places_.end() || known->second.size.cx != size.cx ||
        known->second.size.cy != size.cy) {
        const x11test::Rgb colour = DrawnAt(window, 0, 0);
        std::optional<x11test::WindowGeometry> found;
        x11test::RgbImage screen;
        x11test::WaitUntil(
            [&] {
                screen = session_->X().Capture(session_->X().Root());
                found = waylandtest::FindClientArea(screen, colour, size.cx, size.cy);
                if (!found) {
                    AnswerTheCompositor();
                }
                return found.has_value();
            },
            // Generous: a sanitizer build on two busy cores reads and scans
            // the screen a few times a second only.
            x11test::kPatience);
        if (!found) {
            screen.WritePng("wayland-contract-window-not-found.png");
            throw std::runtime_error("no client area of " + std::to_string(size.cx) + " x " +
                                     std::to_string(size.cy) + " in " + x11test::ToString(colour) +
                                     " on the screen (wayland-contract-window-not-found.png)");
        }
        known = places_.insert_or_assign(&window, Place{found->x, found->y, size}).first;
    }
    return POINT{known->second.x + x, known->second.y + y};
}

void WaylandDriver::Press(const forms::BackendWindow& window, int x, int y,
                          forms::PointerButton button) {
    const POINT at = OnScreen(window, x, y);
    session_->X().MovePointer(at.x, at.y);
    session_->X().PressButton(XButton(button));
}

void WaylandDriver::Release(const forms::BackendWindow& window, int x, int y,
                            forms::PointerButton button) {
    const POINT at = OnScreen(window, x, y);
    session_->X().MovePointer(at.x, at.y);
    session_->X().ReleaseButton(XButton(button));
}

void WaylandDriver::Move(const forms::BackendWindow& window, int x, int y) {
    const POINT at = OnScreen(window, x, y);
    session_->X().MovePointer(at.x, at.y);
}

void WaylandDriver::Key(const forms::BackendWindow& window, forms::Key key,
                        const forms::Modifiers& held) {
    // Xvfb sends keys to the window under the pointer: it must be on the
    // compositor's window, where the compositor gives them to the window with
    // its focus.
    const POINT at = OnScreen(window, 0, 0);
    session_->X().MovePointer(at.x, at.y);
    session_->X().PressKey(XKey(key), x11test::Held{.shift = held.shift, .ctrl = held.ctrl});
}

bool WaylandDriver::RunUntil(const std::function<bool()>& done) {
    return RunRealLoopUntil(*backend_, done);
}

void WaylandDriver::Wait(std::uint64_t ms) {
    const std::uint64_t until = backend_->NowMs() + ms;
    RunUntil([&] { return backend_->NowMs() >= until; });
}

// A commit that was flushed does reach the screen without the loop, as a
// rule; but on two busy cores weston now and then keeps showing the frame
// before it until the client reads what it sent (seen with a sanitizer build,
// not understood), and a client that never reads is not what any program is.
void WaylandDriver::AnswerTheCompositor() {
    Wait(5);
}

void WaylandDriver::Settle() {
    Wait(150); // the compositor answers within a frame or two
}

COLORREF WaylandDriver::PixelAt(const forms::BackendWindow& window, int x, int y) {
    // The pointer off the window, so that its cursor covers nothing; then the
    // screen as soon as it shows what the window drew.
    session_->ParkPointer();
    const POINT at = OnScreen(window, x, y);
    const x11test::Rgb drawn = DrawnAt(window, x, y);
    x11test::Rgb shown;
    x11test::WaitUntil(
        [&] {
            shown = session_->X().Capture(session_->X().Root()).PixelAt(at.x, at.y);
            if (shown != drawn) {
                AnswerTheCompositor();
            }
            return shown == drawn;
        },
        x11test::kPatience);
    return RGB(shown.r, shown.g, shown.b);
}

} // namespace backend_contract
