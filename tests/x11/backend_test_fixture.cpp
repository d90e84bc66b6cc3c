/*
 * Gives each test an X server, a backend connected to it and a second connection through which the
 * test acts as user and observer. The backend's loop runs only while a test waits, so conditions
 * and listener calls run on the test's own thread. RunUntil is the base of the other waits: Settle
 * and ShowTopLevel are built on it.
 */
#include "backend_test_fixture.h"

#include <cstdlib>

namespace x11test {

// An empty value unsets the variable instead of setting it to "". The old value is copied first,
// because setenv may invalidate the pointer from getenv.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value)
    : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        saved_ = old;
    }
    if (value.empty()) {
        unsetenv(name_.c_str());
    } else {
        setenv(name_.c_str(), value.c_str(), 1);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

RECT Bounds(int left, int top, int width, int height) {
    // RECT holds edges, not sizes: Bounds(100, 100, 300, 200) gives right 400 and bottom 300.
    return RECT{left, top, left + width, top + height};
}

void X11BackendTest::SetUp() {
    X11TEST_REQUIRE_XVFB();
    server_ = std::make_unique<XvfbServer>();
    // Must come before MakeX11Backend, which takes no display name and finds the server through
    // DISPLAY.
    display_.emplace("DISPLAY", server_->DisplayName());
    x_ = std::make_unique<XDisplay>(server_->DisplayName());
    backend_ = x11::MakeX11Backend();
}

bool X11BackendTest::RunUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds timeout) {
    const std::uint64_t deadline = backend_->NowMs() + static_cast<std::uint64_t>(timeout.count());
    bool met = false;
    // Each check starts the next one 5 ms later, until the condition holds or the deadline has
    // passed. The last check starts none, so no timer is left that refers to these locals.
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

void X11BackendTest::Settle() {
    backend_->PointerOnScreen(); // a round trip on the backend's connection
    const std::uint64_t until = backend_->NowMs() + 100;
    RunUntil([&] { return backend_->NowMs() >= until; });
}

std::unique_ptr<forms::BackendWindow> X11BackendTest::MakeWindow(forms::WindowParams::Kind kind,
                                                                 const RECT& bounds,
                                                                 forms::WindowListener& listener,
                                                                 forms::BackendWindow* parent,
                                                                 const std::string& title) {
    forms::WindowParams params;
    params.kind = kind;
    params.bounds = bounds;
    params.parent = parent;
    params.titleUtf8 = title;
    return backend_->CreateWindow(params, listener);
}

std::unique_ptr<forms::BackendWindow> X11BackendTest::ShowTopLevel(const RECT& bounds,
                                                                   RecordingListener& listener,
                                                                   const std::string& title) {
    auto window = MakeWindow(forms::WindowParams::Kind::TopLevel, bounds, listener, nullptr, title);
    window->Show();
    // The listener must come in with no exposures recorded, or the wait ends before the window is
    // drawn.
    EXPECT_TRUE(RunUntil([&] { return !listener.exposed.empty(); })) << "no first Expose";
    return window;
}

xcb_window_t X11BackendTest::XWindowOf(const std::string& title) {
    // The title is the only key, so windows open at the same time need different titles.
    return x_->WaitForWindow(title, std::chrono::seconds(5));
}

} // namespace x11test
