#include "x11_driver.h"

#include "backend_test_fixture.h"
#include "x11/x11_window.h"

namespace backend_contract {

namespace {

using namespace std::chrono_literals;

xcb_window_t XWindowOf(const forms::BackendWindow& window) {
    return dynamic_cast<const x11::X11Window&>(window).Id();
}

x11test::MouseButton XButton(forms::PointerButton button) {
    switch (button) {
    case forms::PointerButton::Middle:
        return x11test::MouseButton::Middle;
    case forms::PointerButton::Right:
        return x11test::MouseButton::Right;
    case forms::PointerButton::Left:
    case forms::PointerButton::Other:
        break;
    }
    return x11test::MouseButton::Left;
}

x11test::KeyName XKey(forms::Key key) {
    switch (key) {
    case forms::Key::Tab:
        return x11test::KeyName::Tab;
    case forms::Key::Space:
        return x11test::KeyName::Space;
    case forms::Key::Return:
        return x11test::KeyName::Return;
    case forms::Key::Escape:
    case forms::Key::Other:
        break;
    }
    return x11test::KeyName::Escape;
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

bool X11Driver::RunUntil(const std::function<bool()>& done) {
    const std::uint64_t deadline = backend_->NowMs() + 5000;
    bool met = false;
    std::function<void()> check = [&] {
        met = done();
        if (met || backend_->NowMs() >= deadline) {
            backend_->Quit();
            return;
        }
        backend_->StartTimer(5, check);
    };
    backend_->StartTimer(0, check);
    backend_->Run();
    return met;
}

void X11Driver::Wait(std::uint64_t ms) {
    const std::uint64_t until = backend_->NowMs() + ms;
    RunUntil([&] { return backend_->NowMs() >= until; });
}

void X11Driver::Settle() {
    backend_->PointerOnScreen(); // a round trip on the backend's connection
    Wait(100);
}

COLORREF X11Driver::PixelAt(const forms::BackendWindow& window, int x, int y) {
    backend_->PointerOnScreen(); // the server has drawn what was flushed
    const x11test::Rgb pixel = x_->Capture(XWindowOf(window)).PixelAt(x, y);
    return RGB(pixel.r, pixel.g, pixel.b);
}

} // namespace backend_contract
