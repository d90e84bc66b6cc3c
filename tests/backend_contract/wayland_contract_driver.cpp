#include "wayland_contract_driver.h"

#include "backend_test_fixture.h"
#include "sway_session.h"
#include "wayland/wayland_backend.h"
#include "wayland_driver.h"
#include "xtest_names.h"

#include <stdexcept>
#include <string>
#include <unistd.h>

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

std::optional<std::string> WaylandContractDriver::Missing(waylandtest::Compositor compositor) {
    return waylandtest::MissingCompositor(compositor);
}

bool WaylandContractDriver::Required() {
    return x11test::DisplayRequired();
}

WaylandContractDriver::WaylandContractDriver(waylandtest::Compositor compositor)
    : session_(waylandtest::StartCompositor(compositor)), environment_(BecomeClientOf(*session_)),
      backend_(wayland::MakeWaylandBackend()) {}

WaylandContractDriver::~WaylandContractDriver() = default;

POINT WaylandContractDriver::OnScreen(const forms::BackendWindow& window, int x, int y) {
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

void WaylandContractDriver::Press(const forms::BackendWindow& window, int x, int y,
                                  forms::PointerButton button) {
    PointTo(OnScreen(window, x, y));
    session_->X().PressButton(XButton(button));
}

void WaylandContractDriver::Release(const forms::BackendWindow& window, int x, int y,
                                    forms::PointerButton button) {
    PointTo(OnScreen(window, x, y));
    session_->X().ReleaseButton(XButton(button));
}

void WaylandContractDriver::Move(const forms::BackendWindow& window, int x, int y) {
    PointTo(OnScreen(window, x, y));
}

void WaylandContractDriver::Key(const forms::BackendWindow& window, forms::Key key,
                                const forms::Modifiers& held) {
    // Xvfb sends keys to the window under the pointer: it must be on the
    // compositor's window, where the compositor gives them to the window with
    // its focus.
    PointTo(OnScreen(window, 0, 0));
    session_->X().PressKey(XKey(key), x11test::Held{.shift = held.shift, .ctrl = held.ctrl});
}

void WaylandContractDriver::MoveOff() {
    // Onto the compositor's desktop, at the output's corner away from where
    // the pointer was: the window hears that the pointer left as it goes
    // there, which weston does not always tell as the pointer leaves its X
    // window.
    const POINT away = AwayFrom(pointer_);
    session_->X().MovePointer(away.x, away.y);
}

POINT WaylandContractDriver::AwayFrom(POINT at) const {
    return POINT{at.x > session_->Width() / 2 ? 1 : session_->Width() - 2,
                 at.y > session_->Height() / 2 ? 1 : session_->Height() - 2};
}

void WaylandContractDriver::PointTo(POINT at) {
    pointer_ = at;
    session_->X().MovePointer(at.x, at.y);
}

void WaylandContractDriver::Activate(const forms::BackendWindow& window, bool active) {
    // The compositor gives the keyboard to the window clicked. A click on
    // weston's desktop leaves it where it was; a window newly shown takes
    // it, on weston and on sway, and so does the driver's own when clicked.
    const forms::BackendWindow* target = &window;
    if (!active) {
        if (!elsewhere_) {
            elsewhere_ = MakeWindow(forms::WindowParams::Kind::TopLevel, RECT{0, 0, 136, 109},
                                    nobody_, nullptr, "elsewhere");
            elsewhere_->Show();
            return;
        }
        target = elsewhere_.get();
    }
    PointTo(OnScreen(*target, 0, 0));
    session_->X().PressButton(x11test::MouseButton::Left);
    session_->X().ReleaseButton(x11test::MouseButton::Left);
}

void WaylandContractDriver::RequestClose(const forms::BackendWindow& window) {
    // sway draws title bars without buttons: its kill command sends the
    // close request that its close key binding would.
    if (const auto* sway = dynamic_cast<const waylandtest::SwaySession*>(session_.get())) {
        sway->Command("[pid=" + std::to_string(getpid()) + "] kill");
        return;
    }
    // On weston, the close button of the title bar libdecor draws above the
    // client area, at its right end.
    PointTo(OnScreen(window, window.ClientSize().cx - 15, -12));
    session_->X().PressButton(x11test::MouseButton::Left);
    session_->X().ReleaseButton(x11test::MouseButton::Left);
}

void WaylandContractDriver::CutConnection() {
    session_->KillCompositor();
}

// Drawing flushed outside the loop shows only while the window has a free
// shm buffer. A window keeps three; showing it commits two or more (the
// first configure, the frame after the first Expose, one more for each
// further configure, which a busy machine sees more of), and a buffer is
// free again only once the backend has read the compositor's release of it,
// which waits unread on the socket until the loop runs. So a flush outside
// the loop after a few commits finds every buffer busy, and the drawing
// waits for the loop, however long: after a shown window's first flush
// outside the loop, the next four did not show within 60 s here. Running the
// loop for a moment reads the releases, and the release presents what waits.
void WaylandContractDriver::AnswerTheCompositor() {
    Wait(5);
}

COLORREF WaylandContractDriver::PixelAt(const forms::BackendWindow& window, int x, int y) {
    return PixelShown(window, x, y, true);
}

COLORREF WaylandContractDriver::PixelShownWithoutTheLoop(const forms::BackendWindow& window, int x,
                                                         int y) {
    return PixelShown(window, x, y, false);
}

COLORREF WaylandContractDriver::PixelShown(const forms::BackendWindow& window, int x, int y,
                                           bool answering) {
    // The pointer off the window, so that its cursor covers nothing; then the
    // screen as soon as it shows what the window drew.
    session_->ParkPointer();
    const POINT at = OnScreen(window, x, y);
    const x11test::Rgb drawn = DrawnAt(window, x, y);
    x11test::Rgb shown;
    x11test::WaitUntil(
        [&] {
            shown = session_->X().Capture(session_->X().Root()).PixelAt(at.x, at.y);
            if (shown != drawn && answering) {
                AnswerTheCompositor();
            }
            return shown == drawn;
        },
        x11test::kPatience);
    return RGB(shown.r, shown.g, shown.b);
}

std::optional<POINT> WaylandContractDriver::ClientOriginSeen(const forms::BackendWindow& window) {
    return OnScreen(window, 0, 0);
}

} // namespace backend_contract
