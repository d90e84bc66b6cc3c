// The floor for Capsotta's first frame: the least a program must do to show
// what Capsotta's first frame shows on an X server. It connects, maps a window
// of Capsotta's client size and colour, and on every Expose erases what is
// exposed and draws the captions of Capsotta's three buttons, centred where
// the buttons lie, in the face Capsotta draws them in (a bold sans-serif of
// 13 pixels to the em), chosen through cairo's own font selection. So its
// first frame, like Capsotta's, pays for fontconfig's configuration and the
// face; press_floor's first frame holds no text and pays for neither.

#include "floor_window.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;
constexpr double kEmPixels = 13;

struct Caption {
    int left, top, width, height;
    const char* text;
};

// Capsotta's buttons and their captions, in its client area at 96 dpi.
constexpr Caption kCaptions[] = {
    {123, 86, 65, 24, "Button1"},
    {145, 23, 65, 24, "Button2"},
    {123, 127, 65, 24, "Button1"},
};

void SelectCaptionFont(cairo_t* cr) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, kEmPixels);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

void DrawCaptions(cairo_t* cr) {
    SelectCaptionFont(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    for (const Caption& caption : kCaptions) {
        cairo_text_extents_t text;
        cairo_text_extents(cr, caption.text, &text);
        const double x = caption.left + (caption.width - text.x_advance) / 2;
        const double y =
            caption.top + (caption.height - (font.ascent + font.descent)) / 2 + font.ascent;
        cairo_move_to(cr, static_cast<int>(x), static_cast<int>(y));
        cairo_show_text(cr, caption.text);
    }
}

void Paint(cairo_surface_t* surface, const xcb_expose_event_t& e) {
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, e.x, e.y, e.width, e.height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
    cairo_paint(cr);
    DrawCaptions(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

} // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "caption_floor: cannot open the X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = floor_window::MapWindow(c, *screen, 208, 130, kWidth, kHeight,
                                                        XCB_EVENT_MASK_EXPOSURE, "Caption floor");

    cairo_surface_t* surface =
        cairo_xcb_surface_create(c, window, floor_window::RootVisual(*screen), kWidth, kHeight);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & ~0x80) == XCB_EXPOSE) {
            Paint(surface, *reinterpret_cast<xcb_expose_event_t*>(event));
        }
        std::free(event);
        xcb_flush(c);
    }
    cairo_surface_destroy(surface);
    xcb_disconnect(c);
}
