#include "x11_driver.h"

#include "backend_test_fixture.h"
#include "x11/x11_window.h"
#include "xtest_names.h"

namespace backend_contract {

namespace {

using namespace std::chrono_literals;

xcb_window_t XWindowOf(const forms::BackendWindow& window) {
    return dynamic_cast<const x11::X11Window&>(window).Id();
}

} // namespace

std::optional<std::string> X11Driver::Missing() {
    return x11test::MissingXvfbReason();
}

bool X11Driver::Required() {
    return x11test::DisplayRequired();
}

X11Driver::X11Driver()
    : server_(std::make_unique<x11test::XvfbServer>()),
      display_(std::make_unique<x11test::ScopedEnvironment>("DISPLAY", server_->DisplayName())),
      x_(std::make_unique<x11test::XDisplay>(server_->DisplayName())),
      backend_(x11::MakeX11Backend()) {}

X11Driver::~X11Driver() = default;

void X11Driver::Press(const forms::BackendWindow& window, int x, int y,
                      forms::PointerButton button) {
    x_->MovePointerTo(XWindowOf(window), x, y);
    x_->PressButton(XButton(button));
}

void X11Driver::Release(const forms::BackendWindow& window, int x, int y,
                        forms::PointerButton button) {
    x_->MovePointerTo(XWindowOf(window), x, y);
    x_->ReleaseButton(XButton(button));
}

void X11Driver::Move(const forms::BackendWindow& window, int x, int y) {
    x_->MovePointerTo(XWindowOf(window), x, y);
}

void X11Driver::Key(const forms::BackendWindow&, forms::Key key, const forms::Modifiers& held) {
    // Keys go where the server sends them, the top-level window with the focus.
    x_->PressKey(XKey(key), x11test::Held{.shift = held.shift, .ctrl = held.ctrl});
}

void X11Driver::MoveOff() {
    // The screen's far corner, where no case puts a window.
    const x11test::WindowGeometry screen = x_->ScreenSize();
    x_->MovePointer(screen.width - 1, screen.height - 1);
}

void X11Driver::Activate(const forms::BackendWindow& window, bool active) {
    // With no window manager on the server the focus is what makes a
    // window the active one.
    x_->SetFocus(active ? XWindowOf(window) : XCB_NONE);
}

void X11Driver::RequestClose(const forms::BackendWindow& window) {
    x_->SendDeleteWindow(XWindowOf(window));
}

void X11Driver::CutConnection() {
    server_->Kill();
}

COLORREF X11Driver::PixelAt(const forms::BackendWindow& window, int x, int y) {
    backend_->PointerOnScreen(); // the server has drawn what was flushed
    const x11test::Rgb pixel = x_->Capture(XWindowOf(window)).PixelAt(x, y);
    return RGB(pixel.r, pixel.g, pixel.b);
}

std::optional<POINT> X11Driver::ClientOriginSeen(const forms::BackendWindow& window) {
    const x11test::WindowGeometry where = x_->Geometry(XWindowOf(window));
    return POINT{where.x, where.y};
}

} // namespace backend_contract
