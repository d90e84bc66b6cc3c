#include "wayland_driver.h"

#include <stdexcept>

namespace waylandtest {
namespace {

using x11test::Rgb;
using x11test::RgbImage;

bool Is(const RgbImage& image, int x, int y, Rgb colour) {
    return x >= 0 && y >= 0 && x < image.Width() && y < image.Height() &&
           image.PixelAt(x, y) == colour;
}

bool EdgesAre(const RgbImage& image, int left, int top, int width, int height, Rgb colour) {
    const int right = left + width - 1;
    const int bottom = top + height - 1;
    for (int x = left; x <= right; x += 1) {
        if (!Is(image, x, top, colour) || !Is(image, x, bottom, colour)) {
            return false;
        }
    }
    for (int y = top; y <= bottom; y += 1) {
        if (!Is(image, left, y, colour) || !Is(image, right, y, colour)) {
            return false;
        }
    }
    return !Is(image, right + 1, top, colour) && !Is(image, left, bottom + 1, colour);
}

} // namespace

std::optional<x11test::WindowGeometry> FindClientArea(const RgbImage& screen, Rgb colour, int width,
                                                      int height) {
    for (int y = 0; y + height <= screen.Height(); ++y) {
        for (int x = 0; x + width <= screen.Width(); ++x) {
            if (!Is(screen, x, y, colour) || Is(screen, x - 1, y, colour) ||
                Is(screen, x, y - 1, colour)) {
                continue;
            }
            if (EdgesAre(screen, x, y, width, height, colour)) {
                return x11test::WindowGeometry{x, y, width, height};
            }
        }
    }
    return std::nullopt;
}

WaylandDriver::WaylandDriver(CompositorSession& session, int width, int height, Rgb colour,
                             std::chrono::milliseconds timeout)
    : session_(session) {
    std::optional<x11test::WindowGeometry> found;
    RgbImage screen;
    x11test::WaitUntil(
        [&] {
            screen = session_.X().Capture(session_.X().Root());
            found = FindClientArea(screen, colour, width, height);
            return found.has_value();
        },
        timeout);
    if (!found) {
        screen.WritePng("wayland-window-not-found.png");
        throw std::runtime_error("no client area of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " on the screen " +
                                 "(wayland-window-not-found.png)");
    }
    where_ = *found;
}

void WaylandDriver::LeaveWindow() {
    // Onto the compositor's desktop first, at the output's corner farthest
    // from the window, where no part of its frame reaches (the window with
    // its frame is less than half the output's size), then off the
    // compositor's window. Now and then weston misses the pointer leaving its X window right after
    // a press (the client gets no wl_pointer.leave) and goes on drawing the pointer where it last
    // saw it: that must not be over the client area.
    const int x = where_.x + where_.width / 2 > session_.Width() / 2 ? 2 : session_.Width() - 3;
    const int y = where_.y + where_.height / 2 > session_.Height() / 2 ? 2 : session_.Height() - 3;
    session_.X().MovePointer(x, y);
    session_.ParkPointer();
}

void WaylandDriver::Press(int x, int y, x11test::MouseButton button, x11test::Held held) {
    session_.X().Click(session_.X().Root(), where_.x + x, where_.y + y, button, held);
    // So that the compositor's pointer does not cover what the press drew.
    LeaveWindow();
}

void WaylandDriver::Burst(const std::vector<ClientPoint>& points) {
    for (const ClientPoint at : points) {
        session_.X().Click(session_.X().Root(), where_.x + at.x, where_.y + at.y);
    }
    LeaveWindow();
}

void WaylandDriver::Move(int x, int y) {
    session_.X().MovePointer(where_.x + x, where_.y + y);
}

void WaylandDriver::Key(x11test::KeyName key, x11test::Held held) {
    session_.X().PressKey(key, held);
}

RgbImage WaylandDriver::ReadScreenArea(int x, int y, int width, int height) const {
    const RgbImage screen = session_.X().Capture(session_.X().Root());
    RgbImage area(width, height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const int sx = where_.x + x + column;
            const int sy = where_.y + y + row;
            if (sx >= 0 && sy >= 0 && sx < screen.Width() && sy < screen.Height()) {
                area.SetPixel(column, row, screen.PixelAt(sx, sy));
            }
        }
    }
    return area;
}

RgbImage WaylandDriver::ReadPixels() const {
    return ReadScreenArea(0, 0, where_.width, where_.height);
}

std::optional<RgbImage> WaylandDriver::WaitForPixels(const std::function<bool(const RgbImage&)>& ok,
                                                     std::chrono::milliseconds timeout) const {
    RgbImage image;
    const bool met = x11test::WaitUntil(
        [&] {
            image = ReadPixels();
            return ok(image);
        },
        timeout);
    return met ? std::optional<RgbImage>(image) : std::nullopt;
}

} // namespace waylandtest
