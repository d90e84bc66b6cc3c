#pragma once
// The fixture of the backend's own tests: each test gets a private Xvfb, a
// backend connected to it through $DISPLAY, and a connection of its own that
// looks at the screen and plays the user.

#include "recording_listener.h"
#include "x11/x11_backend.h"
#include "x11_test_support.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace x11test {

// Sets an environment variable for a scope (unset when value is empty).
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

using RecordingListener = backend_contract::RecordingListener;

RECT Bounds(int left, int top, int width, int height);

class X11BackendTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Runs the backend's loop until done() holds; false when it did not
    // within the timeout.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Lets what the server has sent so far arrive: a round trip, then a
    // short run of the loop.
    void Settle();

    std::unique_ptr<forms::BackendWindow>
    MakeWindow(forms::WindowParams::Kind kind, const RECT& bounds, forms::WindowListener& listener,
               forms::BackendWindow* parent = nullptr, const std::string& title = "x11 test");
    // A top-level window, shown, after its first Expose has been handled.
    std::unique_ptr<forms::BackendWindow> ShowTopLevel(const RECT& bounds,
                                                       RecordingListener& listener,
                                                       const std::string& title = "x11 test");
    // The X window of a top-level window, found by its title.
    xcb_window_t XWindowOf(const std::string& title = "x11 test");

    std::unique_ptr<XvfbServer> server_;
    std::optional<ScopedEnvironment> display_;
    std::unique_ptr<XDisplay> x_;
    std::unique_ptr<forms::Backend> backend_;
};

} // namespace x11test
