// The floor for the press benchmark: the least a program must do to behave
// like Swivlet on an X server. It connects, maps a window of Swivlet's client
// size, erases what is exposed, and on every press draws the 2 x 2 marker and
// a label turned by a random angle in a face it made once, right after its
// first frame: the first frame holds no text, so it waits for no font.

#include "floor_window.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;

cairo_scaled_font_t* MakeFont() {
    cairo_font_face_t* face = cairo_toy_font_face_create("Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                                                         CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_matrix_t size;
    cairo_matrix_t identity;
    cairo_matrix_init_scale(&size, 16, 16);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    cairo_font_face_destroy(face);
    return font;
}

void Erase(cairo_surface_t* surface, const xcb_expose_event_t& e) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
    cairo_rectangle(cr, e.x, e.y, e.width, e.height);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void DrawPress(cairo_surface_t* surface, cairo_scaled_font_t* font, int x, int y, int tenths) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, x - 1, y - 1, 2, 2);
    cairo_fill(cr);
    char label[32];
    std::snprintf(label, sizeof label, "%.1f\xC2\xB0", tenths / 10.0);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -tenths * std::numbers::pi / 1800);
    cairo_set_scaled_font(cr, font);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    cairo_move_to(cr, 0, std::ceil(extents.ascent));
    cairo_show_text(cr, label);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

} // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "press_floor: cannot open the X display\n");
        return 1;
    }
    cairo_scaled_font_t* font = nullptr;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = floor_window::MapWindow(
        c, *screen, 254, 227, kWidth, kHeight,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS, "Press floor");

    cairo_surface_t* surface =
        cairo_xcb_surface_create(c, window, floor_window::RootVisual(*screen), kWidth, kHeight);
    std::mt19937 random;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const auto type = event->response_type & ~0x80;
        if (type == XCB_EXPOSE) {
            Erase(surface, *reinterpret_cast<xcb_expose_event_t*>(event));
        } else if (type == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (!font) {
                font = MakeFont();
            }
            DrawPress(surface, font, press->event_x, press->event_y,
                      static_cast<int>(random() % 3600));
        }
        std::free(event);
        cairo_surface_flush(surface);
        xcb_flush(c);
        if (!font && type == XCB_EXPOSE) {
            font = MakeFont();
        }
    }
    cairo_surface_destroy(surface);
    cairo_scaled_font_destroy(font);
    xcb_disconnect(c);
}
