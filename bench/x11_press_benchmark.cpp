// One press of the rotated-text window, drawn through the graphics interface
// onto a real X window (as gdi_press_benchmark draws into memory): the turned
// label through the glyph images kept on the server, and, for comparison,
// through a mask of the whole label, as on a surface without such a store.
// The 4,096 presses come round again, so after the first round every label
// finds its glyphs kept, as in a long session. Needs $DISPLAY (scripts/bench
// runs it on its Xvfb); the client's CPU per press is the figure.

#include "gdi/gdi.h"
#include "gdi/turned_glyph_store.h"
#include "x11/server_glyphs.h"

#include <benchmark/benchmark.h>
#include <cairo-xcb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;

struct Press {
    int x;
    int y;
    int escapement;
    std::string label; // "123.4\xB0"
};

const std::vector<Press>& Presses() {
    static const std::vector<Press> presses = [] {
        std::mt19937 random;
        std::uniform_int_distribution<int> angle(1000, 3599);
        std::uniform_int_distribution<int> x(0, kWidth - 1);
        std::uniform_int_distribution<int> y(0, kHeight - 1);
        std::vector<Press> made;
        for (int i = 0; i < 4096; ++i) {
            const int a = angle(random);
            char digits[24];
            std::snprintf(digits, sizeof digits, "%d.%d\xB0", a / 10, a % 10);
            made.push_back(Press{x(random), y(random), a, digits});
        }
        return made;
    }();
    return presses;
}

xcb_visualtype_t* RootVisual(xcb_connection_t* c, const xcb_screen_t& screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            if (visual.data->visual_id == screen.root_visual) {
                return visual.data;
            }
        }
    }
    (void)c;
    return nullptr;
}

void RoundTrip(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void PressOnXWindow(benchmark::State& state, bool keptOnServer) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        state.SkipWithError("no X display");
        xcb_disconnect(c);
        return;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {screen.white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    RoundTrip(c);
    xcb_visualtype_t* visual = RootVisual(c, screen);
    cairo_surface_t* surface = cairo_xcb_surface_create(c, window, visual, kWidth, kHeight);
    auto glyphs = std::make_unique<x11::ServerGlyphs>(c, window, visual->visual_id);
    if (keptOnServer) {
        gdi::AttachTurnedGlyphStore(surface, glyphs.get());
    }
    const HDC dc = CreateSurfaceDC(surface);
    LOGFONTA design{};
    design.lfHeight = -16;
    design.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(design.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&design);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::size_t i = 0;
    for (auto _ : state) {
        const Press& press = Presses()[i++ % Presses().size()];
        LOGFONTA lf;
        GetObjectA(font, sizeof lf, &lf);
        lf.lfEscapement = press.escapement;
        const HFONT turned = CreateFontIndirectA(&lf);
        SelectObject(dc, turned);
        DeleteObject(font);
        font = turned;
        Rectangle(dc, press.x - 1, press.y - 1, press.x + 1, press.y + 1);
        TextOutA(dc, press.x, press.y, press.label.data(), int(press.label.size()));
        cairo_surface_flush(surface);
        if (i % 64 == 0) {
            RoundTrip(c); // the server keeps up, as it does with a program's input
        }
    }
    DeleteObject(font);
    DeleteDC(dc);
    gdi::AttachTurnedGlyphStore(surface, nullptr);
    glyphs.reset();
    // cairo keeps a device per connection: finished, so that a later
    // connection at the same address is not taken for this one.
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    cairo_device_finish(device);
    cairo_device_destroy(device);
    xcb_destroy_window(c, window);
    RoundTrip(c);
    xcb_disconnect(c);
}

void PressKeptOnServer(benchmark::State& state) {
    PressOnXWindow(state, true);
}
BENCHMARK(PressKeptOnServer)->Iterations(40000);

void PressThroughMask(benchmark::State& state) {
    PressOnXWindow(state, false);
}
BENCHMARK(PressThroughMask)->Iterations(40000);

} // namespace

BENCHMARK_MAIN();
