/*
 * Holds what drivers share whatever their backend: making and showing windows through Backend(),
 * and polling a real event loop. ShowTopLevel makes its window with MakeWindow, then waits through
 * the driver's own RunUntil. RealLoopDriver builds Wait on RunUntil, with the backend's clock as
 * the condition.
 */
#include "backend_driver.h"

#include "patience.h"

#include <gtest/gtest.h>

namespace backend_contract {

namespace {

struct Foreign final : forms::BackendWindow {
    HDC DC() override { return HDC{}; }
    void Show() override {}
    void Hide() override {}
    void SetTitle(std::string_view) override {}
    void SetIcons(std::span<const forms::IconImage>) override {}
    void SetBounds(const RECT&) override {}
    SIZE ClientSize() const override { return SIZE{0, 0}; }
    void Flush() override {}
};

} // namespace

forms::BackendWindow& BackendDriver::ForeignWindow() {
    // Built on the first call and kept until the program ends, so the reference outlives every
    // driver.
    static Foreign foreign;
    return foreign;
}

std::unique_ptr<forms::BackendWindow> BackendDriver::MakeWindow(forms::WindowParams::Kind kind,
                                                                const RECT& bounds,
                                                                forms::WindowListener& listener,
                                                                forms::BackendWindow* parent,
                                                                const std::string& title) {
    forms::WindowParams params;
    params.kind = kind;
    params.bounds = bounds;
    params.parent = parent;
    params.titleUtf8 = title;
    return Backend().CreateWindow(params, listener);
}

std::unique_ptr<forms::BackendWindow> BackendDriver::ShowTopLevel(const RECT& bounds,
                                                                  RecordingListener& listener,
                                                                  const std::string& title) {
    auto window = MakeWindow(forms::WindowParams::Kind::TopLevel, bounds, listener, nullptr, title);
    window->Show();
    // The listener must arrive with no exposures recorded, or the wait ends before this window's
    // own. A timeout records a test failure, and the window is still returned.
    EXPECT_TRUE(RunUntil([&] { return !listener.exposed.empty(); })) << "no first Expose";
    return window;
}

bool RealLoopDriver::RunUntil(const std::function<bool()>& done) {
    forms::Backend& backend = Backend();
    const auto patience = static_cast<std::uint64_t>(x11test::kPatience.count());
    const std::uint64_t deadline = backend.NowMs() + patience;
    bool met = false;
    // Captures itself and the locals by reference, so it must not run once this function has
    // returned: it arms another timer only when it has not called Quit.
    std::function<void()> check = [&] {
        met = done();
        // done was asked first, so a condition met at the last look counts even past the deadline.
        if (met || backend.NowMs() >= deadline) {
            backend.Quit();
            return;
        }
        backend.StartTimer(5, check);
    };
    backend.StartTimer(0, check);
    backend.Run();
    return met;
}

void RealLoopDriver::Wait(std::uint64_t ms) {
    // ms must stay below kPatience, where RunUntil gives up.
    const std::uint64_t until = Backend().NowMs() + ms;
    RunUntil([&] { return Backend().NowMs() >= until; });
}

RECT Bounds(int left, int top, int width, int height) {
    // Bounds(10, 20, 100, 50) gives {10, 20, 110, 70}.
    return RECT{left, top, left + width, top + height};
}

} // namespace backend_contract
