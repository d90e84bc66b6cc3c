#pragma once
// Plays a user at one Wayland window under a compositor and reads what the
// compositor shows of it: press, move, key, wait, read pixels, all in the
// window's client coordinates. The same few verbs as any backend's driver,
// so that these tests can join a suite shared by the backends.

#include "sway_session.h"
#include "weston_session.h"

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace waylandtest {

using namespace std::chrono_literals;

// Where a client area of the given size and colour shows on the screen: its
// top-left pixel, found as the corner of a block of exactly that size.
std::optional<x11test::WindowGeometry> FindClientArea(const x11test::RgbImage& screen,
                                                      x11test::Rgb colour, int width, int height);

struct ClientPoint {
    int x = 0;
    int y = 0;
};

class WaylandDriver {
public:
    // Waits until a client area of the size and colour shows; throws on
    // timeout, with a picture of the screen written for the failure.
    WaylandDriver(CompositorSession& session, int width, int height, x11test::Rgb colour,
                  std::chrono::milliseconds timeout = x11test::kPatience);

    const x11test::WindowGeometry& Where() const { return where_; }

    void Press(int x, int y, x11test::MouseButton button = x11test::MouseButton::Left,
               x11test::Held held = {});
    // Left presses at the points, sent one right after the other.
    void Burst(const std::vector<ClientPoint>& points);
    void Move(int x, int y);
    void Key(x11test::KeyName key, x11test::Held held = {});
    // The client area as the screen shows it now.
    x11test::RgbImage ReadPixels() const;
    // Waits until the client area satisfies the predicate; nothing on a
    // timeout.
    std::optional<x11test::RgbImage>
    WaitForPixels(const std::function<bool(const x11test::RgbImage&)>& ok,
                  std::chrono::milliseconds timeout = x11test::kPatience) const;
    // A part of the screen around the window, in client coordinates (for
    // popups and decorations outside the client area).
    x11test::RgbImage ReadScreenArea(int x, int y, int width, int height) const;

private:
    // Takes the pointer off the window after a press.
    void LeaveWindow();

    CompositorSession& session_;
    x11test::WindowGeometry where_;
};

} // namespace waylandtest
