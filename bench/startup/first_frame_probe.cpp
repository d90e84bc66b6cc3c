// Measures the time from exec to a program's first frame: its top-level
// window mapped and a pixel at the window's centre painted in the expected
// colour. Usage: first_frame_probe RRGGBB PROGRAM [ARGS...]; prints
// microseconds on stdout and kills the program.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

// Listens for windows being mapped on the X root, spawns the program, takes the first window that
// maps, then reads the pixel at its centre from the root until it has the wanted colour. A single
// deadline, ten seconds from the start time, covers both waits. The listening must be in force at
// the server before the spawn, or a fast program's map event could be missed.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Geometry {
    int x, y, width, height;
};

// Polls instead of blocking, so that the deadline holds even when no event comes. Returns XCB_NONE
// on timeout or a lost connection, and fills `where` only on success.
xcb_window_t WaitForMap(xcb_connection_t* c, Clock::time_point deadline, Geometry& where) {
    while (Clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) {
                return XCB_NONE;
            }
            usleep(50);
            continue;
        }
        // The top bit marks an event sent by another client; masking it turns 0x93 into 0x13, a
        // MapNotify.
        const auto type = event->response_type & ~0x80;
        xcb_window_t mapped = XCB_NONE;
        if (type == XCB_MAP_NOTIFY) {
            mapped = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
        }
        std::free(event);
        if (mapped == XCB_NONE) {
            continue;
        }
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, mapped), nullptr);
        // The window may be gone again by now; the wait then goes on for another.
        if (!g) {
            continue;
        }
        where = {g->x, g->y, g->width, g->height};
        std::free(g);
        return mapped;
    }
    return XCB_NONE;
}

bool CentrePainted(xcb_connection_t* c, xcb_window_t root, const Geometry& g, unsigned rgb) {
    // A window at x 254, 419 wide, is read at 254 + 209 = 463.
    const int16_t x = static_cast<int16_t>(g.x + g.width / 2);
    const int16_t y = static_cast<int16_t>(g.y + g.height / 2);
    auto* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u), nullptr);
    // A failed read counts as not painted yet, so the caller tries again.
    if (!reply) {
        return false;
    }
    const uint8_t* p = xcb_get_image_data(reply);
    // Blue comes first in memory: bytes 30 20 10 give 0x102030.
    const unsigned seen = (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
    std::free(reply);
    return seen == rgb;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame_probe RRGGBB PROGRAM [ARGS...]\n");
        return 2;
    }
    const unsigned colour = static_cast<unsigned>(std::stoul(argv[1], nullptr, 16));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first_frame_probe: cannot open the X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // Waiting for a reply ensures that the server has handled the event mask before the program
    // starts.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "first_frame_probe: cannot start %s\n", argv[2]);
        return 1;
    }
    const auto deadline = start + std::chrono::seconds(10);
    Geometry g{};
    int status = 1;
    if (WaitForMap(c, deadline, g) != XCB_NONE) {
        // No sleep is needed: each check waits for the server's reply, which paces the loop.
        while (Clock::now() < deadline && !CentrePainted(c, root, g, colour)) {
        }
        if (Clock::now() < deadline) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            std::printf("%lld\n", static_cast<long long>(us.count()));
            status = 0;
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "first_frame_probe: no first frame within 10 s\n");
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    return status;
}
