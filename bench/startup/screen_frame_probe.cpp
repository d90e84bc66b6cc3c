// Measures exec to first frame for a program whose window the probe cannot
// see as an X window: a Wayland client under weston nested in Xvfb. It
// watches the X screen, where weston's output shows, until a pixel of the
// expected colour appears on any of the rows it samples (every 16th, so a
// client area of more than 16 rows cannot slip between them).
// Usage: screen_frame_probe [--without-display] RRGGBB PROGRAM [ARGS...];
// prints microseconds on stdout and kills the program. DISPLAY names the X
// server; the program gets the rest of the environment (WAYLAND_DISPLAY,
// XDG_RUNTIME_DIR), and DISPLAY too unless --without-display: a Wayland
// session's programs normally see no X server.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRowStep = 16;

bool ColourOnScreen(xcb_connection_t* c, const xcb_screen_t& screen, unsigned rgb) {
    std::vector<xcb_get_image_cookie_t> rows;
    for (int y = 0; y < screen.height_in_pixels; y += kRowStep) {
        rows.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, 0,
                                     static_cast<int16_t>(y), screen.width_in_pixels, 1, ~0u));
    }
    bool found = false;
    for (const auto cookie : rows) {
        auto* reply = xcb_get_image_reply(c, cookie, nullptr);
        if (!reply) {
            continue;
        }
        const uint8_t* p = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        for (int i = 0; i + 3 < length && !found; i += 4) {
            found = ((unsigned(p[i + 2]) << 16) | (unsigned(p[i + 1]) << 8) | p[i]) == rgb;
        }
        std::free(reply);
    }
    return found;
}

} // namespace

int main(int argc, char** argv) {
    const bool withoutDisplay = argc > 1 && std::string_view(argv[1]) == "--without-display";
    if (withoutDisplay) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: screen_frame_probe [--without-display] RRGGBB PROGRAM [ARGS...]\n");
        return 2;
    }
    const unsigned colour = static_cast<unsigned>(std::stoul(argv[1], nullptr, 16));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "screen_frame_probe: cannot open the X display\n");
        return 1;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (ColourOnScreen(c, screen, colour)) {
        std::fprintf(stderr, "screen_frame_probe: the colour shows before the program starts\n");
        return 1;
    }
    if (withoutDisplay) {
        unsetenv("DISPLAY");
    }
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::fprintf(stderr, "screen_frame_probe: cannot start %s\n", argv[2]);
        return 1;
    }
    const auto deadline = start + std::chrono::seconds(10);
    int status = 1;
    while (Clock::now() < deadline) {
        if (ColourOnScreen(c, screen, colour)) {
            const auto us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
            std::printf("%lld\n", static_cast<long long>(us.count()));
            status = 0;
            break;
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "screen_frame_probe: no first frame within 10 s\n");
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(c);
    return status;
}
