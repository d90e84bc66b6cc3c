// One press of the rotated-text window, drawn through the graphics interface
// onto a real X window (as gdi_press_benchmark draws into memory): the turned
// label through the label images kept on the server, and, for comparison,
// through a mask of the whole label, as on a surface without such a store.
// The 4,096 presses come round again, so after the first round every label
// finds its image kept, as in a long session. Needs $DISPLAY (scripts/bench
// runs it on its Xvfb); the client's CPU per press is the figure.

#include "gdi/gdi.h"
#include "gdi/turned_text_store.h"
#include "press_sequence.h"
#include "startup/floor_window.h"
#include "x11/server_glyphs.h"

#include <benchmark/benchmark.h>
#include <cairo-xcb.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace {

using press_sequence::DrawPress;
using press_sequence::kHeight;
using press_sequence::kWidth;
using press_sequence::Presses;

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
    xcb_visualtype_t* visual = floor_window::RootVisual(screen);
    cairo_surface_t* surface = cairo_xcb_surface_create(c, window, visual, kWidth, kHeight);
    auto glyphs = std::make_unique<x11::ServerGlyphs>(c, window, visual->visual_id);
    if (keptOnServer) {
        gdi::AttachTurnedTextStore(surface, glyphs.get());
    }
    const HDC dc = CreateSurfaceDC(surface);
    const LOGFONTA design = press_sequence::DesignFont();
    HFONT font = CreateFontIndirectA(&design);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::size_t i = 0;
    for (auto _ : state) {
        DrawPress(dc, font, Presses()[i++ % Presses().size()]);
        cairo_surface_flush(surface);
        if (i % 64 == 0) {
            RoundTrip(c); // the server keeps up, as it does with a program's input
        }
    }
    DeleteObject(font);
    DeleteDC(dc);
    gdi::AttachTurnedTextStore(surface, nullptr);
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
